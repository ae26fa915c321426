#pragma once
// A list of message issuers, not owned, from which the oldest prepared message is picked.
#include "VorUzu/comm/IMsgIssuer.h"
#include "core/STLVector.h"

#include <cstdint>

class CMsgIssuerVec : public CSTLVector<IMsgIssuer*> {
public:
    // The issuer whose order number is the smallest one strictly above threshold (the first in
    // list order on a tie), its index and its order number; false when no issuer has one.
    // Walking the list with the last number taken as the next threshold visits the prepared
    // messages oldest first.
    bool selectIssuer(uint32_t threshold, int32_t& index, uint32_t& orderNumber, IMsgIssuer*& issuer) const;
    // The order number of the oldest prepared message, 0 when there is none.
    uint32_t getOldestOrderNumber() const;
};
