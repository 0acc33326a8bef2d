#pragma once
// The error log: one record per failure that escaped the main flow, appended to
// <here>\<basename>_errors.log. A record reads
//
//   [Tarrowind] [23/08/2022 ~14:05:09]
//   ==================================
//   <the failure report, one line each: the trace of calls, then kind and message>
//   ==================================
//   <empty line>
//
// with CR LF line breaks throughout, so that consecutive records are separated by one empty
// line. The text here is UTF-8; the Windows side turns it into the ANSI code page.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// "[<name>] [%d/%m/%Y ~%H:%M:%S]" for a local time.
std::string ErrorLogHeader(std::string_view name, const std::tm& local_time);

// One whole record, ready to append.
std::string FormatErrorRecord(std::string_view name, const std::tm& local_time,
                              const std::vector<std::string>& report_lines);

// <here>\<basename>_errors.log
std::string ErrorLogPath(std::string_view here, std::string_view basename);

}  // namespace shell
