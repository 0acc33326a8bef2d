#pragma once
// What the watch of the game's clients reports, taken into the clients' record and told in the
// recent events: "Guild Wars started (pid N).", and its end in the words a tool's end has.

#include <chrono>
#include <cstdint>
#include <string>

#include "process/game_client_answers.h"
#include "supervision/game_clients.h"
#include "supervision/platform.h"
#include "supervision/player_news.h"

namespace supervision {

std::string ClientStartedEvent(std::uint32_t pid);
std::string ClientFoundEvent(std::uint32_t pid);
std::string ClientEndedEvent(std::uint32_t pid, std::chrono::milliseconds lived,
                             std::uint32_t exit_code);

// Called on the watch's thread; each record takes its own lock, none is held across another.
class ClientNews final : public process::ClientReport {
  public:
    ClientNews(GameClients& clients, PlayerNews& news, Platform& platform)
        : clients_(clients), news_(news), platform_(platform) {}

    void ClientStarted(process::ProcessIdentity client) override;
    void ClientReady(process::ProcessIdentity client) override;
    void ClientEnded(process::ProcessIdentity client, std::chrono::milliseconds lived,
                     std::uint32_t exit_code) override;

  private:
    GameClients& clients_;
    PlayerNews& news_;
    Platform& platform_;
};

}  // namespace supervision
