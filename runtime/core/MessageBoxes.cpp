/*
 * Holds pointers to the requests whose threads are blocked on a box. A call to message builds a
 * request on its own stack; ask lists it, tells the front end and waits, and answer later writes
 * the button into that same request and wakes its thread. The list has no lock of its own, so
 * callers must hold the baton.
 */
#include "MessageBoxes.h"

#include <algorithm>

#include "Events.h"
#include "FrontEnd.h"
#include "LogicalThreads.h"
#include "Runtime.h"

namespace rt {

MessageRequest* MessageBoxes::pendingFor(int thread) const
{
    for (MessageRequest* m : pending_)
        if (m->thread == thread)
            return m;
    return nullptr;
}

int MessageBoxes::ask(MessageRequest& request)
{
    request.id = nextId_++;
    pending_.push_back(&request);
    // Its destructor runs on an answer and on rt::Terminated alike, so no pointer outlives the
    // request.
    struct Remove {
        std::vector<MessageRequest*>& pending;
        MessageRequest* r;
        ~Remove()
        {
            pending.erase(std::remove(pending.begin(), pending.end(), r), pending.end());
            // The thread's windows take input again.
            if (FrontEnd* fe = frontEnd())
                fe->modelChanged();
        }
    } remove{pending_, &request};
    if (FrontEnd* fe = frontEnd())
        fe->messageRequested(request);
    runtime().threads().waitUntil([&request] { return request.answered; });
    return request.answer;
}

void MessageBoxes::answer(int id, int button)
{
    // The entry stays listed until its own thread wakes and removes it.
    for (MessageRequest* m : pending_)
        if (m->id == id && !m->answered) {
            m->answer = button;
            m->answered = true;
            runtime().threads().notify(m->thread);
        }
}

int message(std::string_view text, std::string_view caption, std::string_view icon, int buttons, int defaultButton)
{
    MessageRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    request.buttons = buttons ? buttons : Button::Ok;
    request.defaultButton = defaultButton;
    request.thread = thread();
    return runtime().messageBoxes().ask(request);
}

} // namespace rt
