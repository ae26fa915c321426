#pragma once
// The common part of the solo and mute modules: one flag per channel of the owning amplifier.
// The module keeps the flags the amplifier last confirmed (CActual) and compares them with each
// channel's total in the model; while they differ it prepares the command frame of the whole
// channel mask, and a reply that the amplifier accepted makes the sent mask the confirmed state.
// A rejected command leaves the confirmed state as it was, so the same frame goes out again.
// A synchronous download that the amplifier accepted confirms its mask as well: otherwise a model
// that changes back to the old confirmed state before the next turn would look in step while
// the amplifier keeps the downloaded mask. Where the amplifier's flags cannot be known (they
// cannot be read back), the confirmed state is marked unknown and the next turn sends the
// model's mask whatever it is.
//
// The frame dialect follows the platform selector: four-channel frames (P1 and P38 amplifiers)
// or eight-channel frames (P34); the mask is padded with false or cut to the dialect's width.
#include "VorUzu/comm/CmdModuleAmp.h"
#include "VorUzu/comm/DevSpecCmd.h"
#include "core/STLVector.h"

#include <memory>

class IChannel;
class IDevice;

class CCmdModuleChannels : public CCmdModuleAmp {
public:
    static constexpr int32_t SELECTOR_P1 = 0;   // four-channel frames
    static constexpr int32_t SELECTOR_P34 = 1;  // eight-channel frames

    // The confirmed flag of every channel.
    using CActual = CDevSpecCmd::CFlags;

    const CActual& getActual() const { return m_actual; }
    // Every channel's total in the model equals its confirmed flag, and the flags are known.
    bool isInStep();

    void prepareMessage() override;
    // The prepared frame carries the model's mask as it is when the message goes out: the model
    // may have changed, or a download may have carried a newer mask, since it was prepared, and
    // an older mask sent after the newer one would undo it on the amplifier.
    IComMsg* takeMessage() override;
    bool handleReply(bool failed) override;

    // What differs between solo and mute: the channel total compared, and the frame.
    struct SKind {
        int totalIndex;
        bool (CDevSpecCmd::*build)(uint32_t target, const CDevSpecCmd::CFlags& states);
        bool (CDevSpecCmd::*sent)(CDevSpecCmd::CFlags& states) const;
    };

protected:
    // The channels are the device's, in channel order; channelCount flags are kept.
    CCmdModuleChannels(const SKind& kind, IDevice& device, int32_t selector, int32_t channelCount,
                       const uint32_t& deviceNumber);

    // Sends the model's mask and, when the amplifier accepted it, confirms the mask and takes
    // newState (or skips the send when the module only changes between online states in step).
    // A refused or failed send leaves the confirmed state as it was.
    bool download(ISendSync& sender, int32_t newState);
    // The first channel-count flags of mask become the confirmed state, which is then known.
    void confirm(const CActual& mask);
    // The amplifier's flags are no longer known: the next turn sends the model's mask even when
    // it equals the confirmed flags. Confirming a mask makes them known again.
    void forgetActual() { m_bActualKnown = false; }

    int32_t channelCount() const { return m_nChannelCount; }
    // Channel i (from 0), or null when the device has no such channel.
    IChannel* channel(int32_t i) const;
    CActual& actual() { return m_actual; }

private:
    // A new command object of the selector's dialect; null for another selector.
    std::unique_ptr<CDevSpecCmd> makeFrame() const;
    // The module's prepared command and its answer, in the selector's dialect, made on first use
    // (most modules of a large network never send); null for another selector.
    CDevSpecCmd* frame();
    // Every channel's total (false where none can be read); true when one differs from its
    // confirmed flag.
    bool readTotals(CActual& totals);
    // Builds the frame of the totals padded or cut to the dialect's width.
    bool buildFrame(CDevSpecCmd& command, CActual totals) const;
    // The mask of an answered frame command, when the bridge carried it out and the amplifier
    // reported status 0.
    bool acceptedMask(const CDevSpecCmd& command, CActual& mask) const;

    const SKind& m_kind;
    int32_t m_nSelector;
    int32_t m_nChannelCount;
    CSTLVector<IChannel*> m_channels;
    CActual m_actual;
    bool m_bActualKnown = true;
    // Set when a download was confirmed while an asynchronous command was in flight: the
    // executer sends the download only after that command's session ended, so its answer, still
    // to be handled, is older than the downloaded mask and must not replace it.
    bool m_bReplySuperseded = false;
    std::unique_ptr<CDevSpecCmd> m_pFrame;  // see frame()
};
