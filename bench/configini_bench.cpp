// How long loading a settings file takes, by size. Besides the generated files below, every
// path listed in CONFIGINI_BENCH_FILES (separated by ':') gets a load benchmark of its own;
// configini_vs_python.py uses that to time the store and Python on the very same file.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "ansi_text.h"
#include "config_edit.h"
#include "configini.h"
#include "ini_reader.h"
#include "literal_parser.h"

namespace {

// A config of `options` options with mixed literals, a hundred to a section.
std::string MakeConfig(std::int64_t options) {
    std::mt19937 random(42);
    const char* const kValues[] = {
        "60",
        "-1_000",
        "0x1F",
        "2.5",
        "1e-3",
        "True",
        "False",
        "None",
        "'C:\\\\Games\\\\GW Launcher\\\\GW Launcher.exe'",
        "r'C:\\tools\\Example.exe'",
        "\"caf\\u00e9 \\x41\\t\"",
        "''",
        "[1, 2, 3]",
        "(1, 'two', 3.0)",
        "{'a': 1, 'b': [True, None]}",
        "'''two\n    lines'''",
        "True    # a comment",
    };
    std::string text = "[DEFAULT]\nactive = False\n";
    for (std::int64_t i = 0; i < options; ++i) {
        if (i % 100 == 0) {
            text += "[section" + std::to_string(i / 100) + "]\n";
        }
        text += "Option" + std::to_string(i) + " = ";
        text += kValues[random() % std::size(kValues)];
        text += '\n';
    }
    return text;
}

std::string WriteTemporary(const std::string& text) {
    const auto path =
        std::filesystem::temp_directory_path() / ("configini_bench_" + std::to_string(getpid()) +
                                                  "_" + std::to_string(text.size()) + ".ini");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

void LoadFile(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(configini::load("bench", path));
        // Only the load counts; the program never unloads.
        state.PauseTiming();
        configini::clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_Load(benchmark::State& state) {
    const std::string path = WriteTemporary(MakeConfig(state.range(0)));
    LoadFile(state, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_Load)->Arg(1000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same file from bytes in memory, without the registry: what an edit checks first.
void BM_LoadText(benchmark::State& state) {
    const std::string bytes = MakeConfig(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(configini::LoadText(bytes, "bench", "bench.ini"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadText)->Arg(100000)->Unit(benchmark::kMillisecond);

// One value changed (range(1) 0), or one option added (1), halfway through the file: a
// settings window saving one change. It costs no more than loading the file should.
void BM_EditOption(benchmark::State& state) {
    const std::int64_t options = state.range(0);
    const std::string bytes = MakeConfig(options);
    const std::string section = "section" + std::to_string(options / 200);
    const std::string option = state.range(1) == 0 ? "OPTION" + std::to_string(options / 2)
                                                   : std::string("added");
    for (auto _ : state) {
        auto edited = configini::EditOption(bytes, section, option, "r'C:\\Games\\a.exe'",
                                            "bench.ini");
        if (!std::holds_alternative<std::string>(edited)) {
            state.SkipWithError(std::get<configini::Refusal>(edited).reason.c_str());
            break;
        }
        benchmark::DoNotOptimize(edited);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_EditOption)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

void BM_ReadIni(benchmark::State& state) {
    const std::string text = configini::DecodeAnsi(MakeConfig(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(configini::ReadIni(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadIni)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ParseLiteral(benchmark::State& state) {
    const std::string text = "{'a': [1, 2.5, 'caf\\u00e9'], 'b': (True, None, -0x1F)}";
    for (auto _ : state) {
        benchmark::DoNotOptimize(configini::ParseLiteral(text));
    }
}
BENCHMARK(BM_ParseLiteral);

void RegisterListedFiles() {
    const char* listed = std::getenv("CONFIGINI_BENCH_FILES");
    if (!listed) {
        return;
    }
    std::string all = listed;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find(':', start), all.size());
        const std::string path = all.substr(start, end - start);
        if (!path.empty()) {
            benchmark::RegisterBenchmark(("BM_LoadFile/" + path).c_str(),
                                         [path](benchmark::State& state) { LoadFile(state, path); })
                ->Unit(benchmark::kMillisecond);
        }
        start = end + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterListedFiles();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
