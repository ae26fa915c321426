#pragma once
// Sends one message to the bridge and waits until its reply has been decoded into the message
// (true) or the session failed (false).
class IComMsg;

class ISendSync {
public:
    virtual bool sendSync(IComMsg& message) = 0;
    virtual ~ISendSync() = default;
};
