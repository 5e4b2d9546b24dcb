#pragma once
// Message boxes: a procedure asks and waits (baton released) while the front end shows the
// box; other windows stay usable meanwhile. The answer comes back through rt::input::answer.

#include <string>
#include <string_view>
#include <vector>

namespace rt {

struct MessageRequest {
    int id = 0;
    std::string text;
    std::string caption;
    std::string icon;      // rt::Stock::Question, rt::Stock::Exclamation or empty
    int buttons = 1;       // mask of rt::Button values
    int defaultButton = 0;
    int thread = 0;        // the logical thread that waits for the answer
    int answer = 0;
    bool answered = false;
};

// Shows a message box and waits (baton released) for the button pressed; other windows stay
// usable meanwhile. Returns the button's value (rt::Button).
int message(std::string_view text, std::string_view caption = "", std::string_view icon = "",
            int buttons = 1, int defaultButton = 0);

// Owned by the Runtime (rt::runtime().messageBoxes()).
class MessageBoxes {
public:
    // Pending message boxes, oldest first.
    const std::vector<MessageRequest*>& pending() const { return pending_; }
    // The box logical thread `thread` waits on; nullptr when none.
    MessageRequest* pendingFor(int thread) const;

    // Shows `request` (numbered here) and waits on the calling logical thread for its answer.
    int ask(MessageRequest& request);
    // The user pressed `button` in box `id`; a box already answered keeps its answer.
    void answer(int id, int button);
    // Forgets every box (the runtime's threads have ended).
    void clear() { pending_.clear(); }

private:
    friend class Runtime;
    MessageBoxes() = default;

    std::vector<MessageRequest*> pending_;
    int nextId_ = 1;
};

} // namespace rt
