/*
 * Times one session with two stamps: markSent moves only the resend stamp, so resending never
 * extends the time-out.
 */
#include "VorUzu/comm/IMsgSession.h"

#include "platform/Clock.h"

void IMsgSession::startTimer()
{
    m_nStartTime = m_nLastSendTime = platform::getTickCount();
}

void IMsgSession::markSent()
{
    m_nLastSendTime = platform::getTickCount();
}

bool IMsgSession::isTimedOut() const
{
    return elapsed(m_nStartTime, platform::getTickCount()) > getTimeout();
}

bool IMsgSession::needsResend() const
{
    // Exactly 400 ms is not yet due; 401 is.
    return elapsed(m_nLastSendTime, platform::getTickCount()) > RESEND_INTERVAL_MS;
}
