#pragma once
// The sender of a device's synchronisation: every request goes through the bridge's synchronous
// sender, and while the request waits for its reply the network service may let other threads
// into the tree (ISubSysServices::leaveTreeForReply). What the modules read from the tree before
// a request and write into it after its reply stays under the tree lock.
#include "VorUzu/comm/ISendSync.h"
#include "VorUzu/model/SubSysServices.h"

class CReplyWaitSender : public ISendSync {
public:
    explicit CReplyWaitSender(ISendSync& bridgeSender) : m_bridgeSender(bridgeSender) {}

    bool sendSync(IComMsg& message) override
    {
        class CLeftTree {
        public:
            CLeftTree() : m_pServices(getSubSysServices())
            {
                if (m_pServices && !m_pServices->leaveTreeForReply())
                    m_pServices = nullptr;
            }
            ~CLeftTree()
            {
                if (m_pServices)
                    m_pServices->reenterTreeAfterReply();
            }
            CLeftTree(const CLeftTree&) = delete;
            CLeftTree& operator=(const CLeftTree&) = delete;

        private:
            ISubSysServices* m_pServices;
        } left;
        return m_bridgeSender.sendSync(message);
    }

private:
    ISendSync& m_bridgeSender;
};
