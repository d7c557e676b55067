/*
 * Follows a running game to its end: feeds both output pipes to the pump, looks at the quick-play
 * file at intervals, then closes the console session and emits the exit event. The final report
 * needs both a finished pump and an exit code, and whichever comes last triggers it; if the output
 * does not end in time after the exit, a timer abandons the pump and reports. Pending handlers
 * hold shared pointers to the monitor, so it lives as long as one of them is waiting.
 */
#include "game/launch/game_monitor.hpp"

#include <fcntl.h>

#include <array>
#include <asio/bind_executor.hpp>
#include <asio/dispatch.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <cstdio>

#include "store/store_file_io.hpp"

namespace daredove {

namespace {

using Strand = asio::strand<AsyncRuntime::Executor>;

// For the log line only: 1 gives Some(1), and an unknown code gives None.
std::string code_debug(std::optional<int> code) {
    return code ? "Some(" + std::to_string(*code) + ")" : "None";
}

// Every piece of the monitor runs on one strand: the pipes, the end of the game and the timer
// are never handled at the same time.
class GameMonitor : public std::enable_shared_from_this<GameMonitor> {
  public:
    // The pipes' descriptors are released to the asio objects, which close them from then on. The
    // exit notifier is duplicated instead, so that the process and `exit_` each have a descriptor
    // of their own to close.
    GameMonitor(AsyncRuntime::Executor executor, GameMonitorInputs inputs,
                const GameMonitorServices& services)
        : strand_(asio::make_strand(executor)),
          services_(services),
          process_(std::move(inputs.process)),
          quick_play_file_(std::move(inputs.quick_play_file)),
          pump_(services.console, std::move(inputs.log), std::move(inputs.access_token),
                services.line_bound),
          out_(strand_, process_->take_stdout().release()),
          err_(strand_, process_->take_stderr().release()),
          exit_(strand_, ::fcntl(process_->exit_notifier(), F_DUPFD_CLOEXEC, 0)),
          quick_play_timer_(strand_),
          drain_timer_(strand_) {}

    // Kept out of the constructor because shared_from_this needs a shared pointer that already
    // owns the monitor. The first reads are started on the strand, so their handlers cannot
    // overlap with the rest of the setup.
    void start() {
        asio::dispatch(strand_, [self = shared_from_this()] {
            std::error_code ignored;
            // Reads made in the handler itself (see on_read) must not wait.
            self->out_.non_blocking(true, ignored);
            self->err_.non_blocking(true, ignored);
            self->read(GameStream::out);
            self->read(GameStream::err);
            self->wait_for_exit();
            self->tick();
        });
    }

  private:
    // One read takes what a full pipe holds: smaller reads wake the game and this strand up
    // several times as often when it writes fast.
    using ReadBuffer = std::array<char, 65536>;
    // Each stream has its own buffer, since a read of either pipe can be pending at the same time.
    struct Reader {
        asio::posix::stream_descriptor& pipe;
        ReadBuffer& buffer;
    };
    Reader reader(GameStream stream) {
        return stream == GameStream::out ? Reader{out_, out_buffer_} : Reader{err_, err_buffer_};
    }

    // At most one read per stream is pending: on_read asks for the next only when it is done with
    // the buffer.
    void read(GameStream stream) {
        Reader r = reader(stream);
        r.pipe.async_read_some(
            asio::buffer(r.buffer),
            asio::bind_executor(strand_, [self = shared_from_this(), stream](
                                             const std::error_code& error, std::size_t got) {
                self->on_read(stream, error, got);
            }));
    }

    // What the pipe holds already is read in the handler, a few times over, before the next
    // read goes through the runtime: a chatty game would otherwise cost a wake-up of the
    // runtime's threads for every 64 KiB. The bound leaves the strand to the other handlers.
    static constexpr int reads_per_handler = 16;

    // Handles the bytes that have arrived, then reads on directly until the pipe is empty, the
    // stream ends or the bound is reached. With 40 KiB waiting, the first read may take it all,
    // the second would block, and the loop leaves for an asynchronous read. At the bound, one call
    // has fed at most 16 × 64 KiB = 1 MiB.
    void on_read(GameStream stream, std::error_code error, std::size_t got) {
        // Closing the pipes in report makes pending reads come back with an error, which must not
        // reach the pump after the report.
        if (reported_) return;
        Reader r = reader(stream);
        for (int reads = 1;; ++reads) {
            if (error || got == 0) {
                pump_.end(stream);
                if (pump_.complete()) on_pump_complete();
                return;
            }
            pump_.feed(stream, std::string_view(r.buffer.data(), got));
            if (reads == reads_per_handler) break;
            got = r.pipe.read_some(asio::buffer(r.buffer), error);
            // An empty pipe is not the end of the stream, so this leaves before the error test at
            // the top of the loop.
            if (error == asio::error::would_block) break;
        }
        read(stream);
    }

    void on_pump_complete() {
        pump_.finish();
        pump_done_ = true;
        // With the game still running, nothing is reported yet: on_exit finds `pump_done_` set and
        // does it.
        if (exit_code_) report();
    }

    // Waits only for the notifier to become readable and takes no bytes from it.
    void wait_for_exit() {
        exit_.async_wait(asio::posix::stream_descriptor::wait_read,
                         asio::bind_executor(strand_, [self = shared_from_this()](
                                                          const std::error_code& error) {
                             self->on_exit(error);
                         }));
    }

    void on_exit(const std::error_code& error) {
        // If the wait fails the code is unknown, but the outer optional is set all the same, and
        // that is what marks the game as ended.
        exit_code_.emplace(error ? std::nullopt : process_->collect_exit());
        if (pump_done_) {
            report();
            return;
        }
        // A process started by the game may have inherited the pipes and hold them open, so the
        // end of the output cannot be awaited without a limit.
        drain_timer_.expires_after(services_.timings.drain_limit);
        drain_timer_.async_wait(asio::bind_executor(
            strand_, [self = shared_from_this()](const std::error_code& timer_error) {
                // Cancelling gives an error, but a timer that has already expired may still
                // deliver its handler without one; `reported_` covers that case.
                if (timer_error || self->reported_) return;
                self->pump_.abandon();
                self->report();
            }));
    }

    // Looks at the file at once, then arms the timer again, so the period runs from the end of one
    // look to the start of the next.
    void tick() {
        remember_quick_play();
        quick_play_timer_.expires_after(services_.timings.quick_play_period);
        quick_play_timer_.async_wait(asio::bind_executor(
            strand_, [self = shared_from_this()](const std::error_code& error) {
                if (!error && !self->reported_) self->tick();
            }));
    }

    void remember_quick_play() {
        if (std::optional<RecentServer> server = read_quick_play_entry(quick_play_file_)) {
            remember_recent_server(services_.state, *server);
        }
    }

    // Needs `exit_code_` set. The flag goes up first, then the cancelled timers and closed
    // descriptors let their handlers finish and release the monitor.
    void report() {
        reported_ = true;
        const std::optional<int> code = *exit_code_;
        std::error_code ignored;
        quick_play_timer_.cancel();
        drain_timer_.cancel();
        out_.close(ignored);
        err_.close(ignored);
        exit_.close(ignored);
        // A last look, for an entry written after the latest tick.
        remember_quick_play();
        std::fprintf(stderr, "[game] Minecraft fermé (code %s)\n", code_debug(code).c_str());
        console_push(services_.console, closing_entry(code, std::chrono::system_clock::now()));
        console_end_session(services_.console);
        services_.emit(game_exited_event, game_exited_json(code));
    }

    // The process is declared before the descriptors because fields are initialised in this order
    // and theirs are taken from it.
    Strand strand_;
    GameMonitorServices services_;
    std::unique_ptr<GameProcess> process_;
    std::filesystem::path quick_play_file_;
    OutputPump pump_;
    asio::posix::stream_descriptor out_;
    asio::posix::stream_descriptor err_;
    asio::posix::stream_descriptor exit_;
    asio::steady_timer quick_play_timer_;
    asio::steady_timer drain_timer_;
    ReadBuffer out_buffer_{};
    ReadBuffer err_buffer_{};
    bool pump_done_ = false;
    std::optional<std::optional<int>> exit_code_;  // set once the game has ended
    bool reported_ = false;
};

}  // namespace

ConsoleEntry closing_entry(std::optional<int> code, std::chrono::system_clock::time_point now) {
    ConsoleEntry entry;
    entry.message = "Minecraft s'est fermé (code " + (code ? std::to_string(*code) : "inconnu") + ").";
    // An empty optional does not equal 0, so an unknown code is shown as an error too.
    entry.level = code == 0 ? ConsoleLevel::info : ConsoleLevel::error;
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // A clock set before 1970 gives a negative count, and the entry then keeps its default time.
    if (millis >= 0) entry.time = millis;
    entry.logger = "Brisel Daredove";
    return entry;
}

// The pointer made here goes away with the statement; the copy taken in start keeps the monitor
// alive.
void spawn_game_monitor(AsyncRuntime::Executor executor, GameMonitorInputs inputs,
                        const GameMonitorServices& services) {
    std::make_shared<GameMonitor>(executor, std::move(inputs), services)->start();
}

}  // namespace daredove
