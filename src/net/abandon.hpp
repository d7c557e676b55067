// Requests made for someone who may go away (a page that is reloaded while its calls wait): while
// an `AbandonWhen` lives on a thread, every HTTP exchange started there ends, as a failure of the
// client, within about a second of its flag being set. The flag is the caller's: the window sets
// the one of a document when another replaces it. A thread that works for the scope's owner
// (a helper of the same call) takes the flag along with `AbandonWhen(AbandonWhen::current())`.
#pragma once

#include <atomic>
#include <memory>

namespace daredove {

using AbandonFlag = std::shared_ptr<const std::atomic<bool>>;

class AbandonWhen {
  public:
    explicit AbandonWhen(AbandonFlag flag);
    ~AbandonWhen();
    AbandonWhen(const AbandonWhen&) = delete;
    AbandonWhen& operator=(const AbandonWhen&) = delete;

    // The flag of the innermost scope on this thread; none outside any.
    static AbandonFlag current();

  private:
    AbandonFlag previous_;
};

}  // namespace daredove
