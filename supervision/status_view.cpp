#include "supervision/status_view.h"

namespace supervision {

StatusView TakeStatus(const StatusSources& sources) {
    StatusView view;
    // Read before everything it stands for: a change counts only after it is made, so a view
    // may show a change that its generation does not count yet (and is taken again), never the
    // other way round.
    view.generation = sources.signal.Generation();
    view.settings = sources.settings.Current();
    const BoardView board = sources.board.View();
    view.running = board.running;
    view.restarts = board.restarts;
    view.declined = board.declined;
    view.not_responding = sources.watched.NotResponding();
    view.paused = sources.pause.Paused();
    view.clients = sources.clients.Clients();
    return view;
}

}  // namespace supervision
