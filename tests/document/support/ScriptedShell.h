/*
 * Stands in for the application's windows so that document code can run unattended. Each call that
 * asks something first records what it was asked, then takes the next answer from its queue
 * through take; the other calls only count or record. A test fills the queues before it acts and
 * reads the records afterwards. Nothing here locks, so a test whose calls come from several
 * threads has to override the calls concerned.
 */
#pragma once
// An application shell for tests: answers come from queues the test fills, every question,
// broadcast and hand-off is recorded.
#include <deque>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "document/AppShell.h"

namespace doctest {

class ScriptedShell : public IAppShell {
public:
    struct Message {
        std::string text;
        unsigned flags;
    };
    struct Broadcast {
        IView* sender;
        int kind;
        uint32_t address;
    };

    // Answers, used front first; an empty queue answers Cancel / nothing / false.
    std::deque<int> messageAnswers;
    // A queued empty optional is an answer too: it is used up and means no path was chosen, the
    // same result as an empty queue.
    std::deque<std::optional<std::string>> savePaths;
    std::deque<bool> passwordAnswers;
    std::deque<int> reconnectAnswers;
    bool activeDocument = true;

    std::vector<Message> messages;
    std::vector<std::string> savePathProposals;
    std::vector<int> passwordPrompts;
    std::vector<Broadcast> broadcasts;
    std::vector<uint32_t> reconnectDialogs;
    std::vector<std::pair<unsigned, uint32_t>> syncRequests;
    int toolbarRefreshes = 0;
    // Goes back to 0 when begin and end calls balance, while waitCursorShown only grows and tells
    // how often the cursor was begun.
    int waitCursorDepth = 0;
    int waitCursorShown = 0;

    int messageBox(const std::string& text, unsigned flags) override
    {
        messages.push_back({text, flags});
        return take(messageAnswers, shell::IDCANCEL);
    }
    std::optional<std::string> askSavePath(const std::string& proposedPath) override
    {
        savePathProposals.push_back(proposedPath);
        return take(savePaths, std::optional<std::string>{});
    }
    bool validatePassword(int titleId, int, const CSTLString&) override
    {
        passwordPrompts.push_back(titleId);
        return take(passwordAnswers, false);
    }
    void beginWaitCursor() override
    {
        ++waitCursorDepth;
        ++waitCursorShown;
    }
    void endWaitCursor() override { --waitCursorDepth; }
    bool hasActiveDocument() override { return activeDocument; }
    void broadcastViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override
    {
        broadcasts.push_back({sender, kind, address.raw});
    }
    void refreshToolbar() override { ++toolbarRefreshes; }
    void postSyncRequest(unsigned wParam, const tagPROP_ADDR_BF& address) override
    {
        syncRequests.emplace_back(wParam, address.raw);
    }
    int runReconnectDialog(const tagPROP_ADDR_BF& bridge) override
    {
        reconnectDialogs.push_back(bridge.raw);
        return take(reconnectAnswers, shell::IDCANCEL);
    }

private:
    // type_identity_t keeps the fallback out of template deduction, so T comes from the queue
    // alone and a constant such as shell::IDCANCEL simply converts to it.
    template <typename T>
    static T take(std::deque<T>& queue, std::type_identity_t<T> fallback)
    {
        if (queue.empty()) return fallback;
        // Copied before pop_front, which destroys the element that front refers to.
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace doctest
