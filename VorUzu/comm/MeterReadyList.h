#pragma once
// The command executers that have queued meter data since the processing thread last looked:
// that thread visits their bridges instead of every bridge of the network. An executer is listed
// once however much it queues, in the order of its first message, and leaves the list when the
// processing thread takes it. Entries are only keys: the processing thread looks each up among
// the bridges it holds, so an executer destroyed while listed is simply not found there.
#include <mutex>
#include <vector>

class CCmdExecuter;

class CMeterReadyList {
public:
    // Lists the executer unless it is listed already.
    void add(CCmdExecuter* executer);
    // Moves the listed executers into out, whose previous content is dropped; the list's room
    // and out's are kept, so a steady stream allocates nothing.
    void take(std::vector<CCmdExecuter*>& out);

private:
    std::mutex m_mutex;
    std::vector<CCmdExecuter*> m_listed;
};
