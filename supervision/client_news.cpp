#include "supervision/client_news.h"

#include "supervision/events.h"
#include "supervision/exit_words.h"

namespace supervision {

std::string ClientStartedEvent(std::uint32_t pid) {
    return "Guild Wars started (pid " + std::to_string(pid) + ").";
}

std::string ClientFoundEvent(std::uint32_t pid) {
    return "Guild Wars found running (pid " + std::to_string(pid) + ").";
}

std::string ClientEndedEvent(std::uint32_t pid, std::chrono::milliseconds lived,
                             std::uint32_t exit_code) {
    return "Guild Wars (pid " + std::to_string(pid) + ") ended after " + DurationText(lived) +
           ": " + HowItEnded(exit_code) + ".";
}

void ClientNews::ClientStarted(process::ProcessIdentity client) {
    if (clients_.Add(client)) {
        RecordEvent(news_, platform_, ClientStartedEvent(client.pid));
    }
}

void ClientNews::ClientReady(process::ProcessIdentity client) {
    // A client the watch saw ready before anything else (its window came with its start).
    ClientStarted(client);
    clients_.SetReady(client.pid);
}

void ClientNews::ClientEnded(process::ProcessIdentity client, std::chrono::milliseconds lived,
                             std::uint32_t exit_code) {
    if (clients_.Remove(client.pid)) {
        RecordEvent(news_, platform_, ClientEndedEvent(client.pid, lived, exit_code));
    }
}

}  // namespace supervision
