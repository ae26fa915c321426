/*
 * Finds the oldest prepared message by a linear scan of the issuers' order numbers.
 */
#include "VorUzu/comm/MsgIssuerVec.h"

bool CMsgIssuerVec::selectIssuer(uint32_t threshold, int32_t& index, uint32_t& orderNumber,
                                 IMsgIssuer*& issuer) const
{
    int32_t best = -1;
    uint32_t bestNumber = 0;
    for (int32_t i = 0; i < size(); ++i) {
        const uint32_t number = (*this)[i]->hasMessage();
        // The strict comparison keeps the earlier issuer on a tie: with threshold 3 and numbers 5,
        // 3, 4, 4, index 2 wins.
        if (number > threshold && (best < 0 || number < bestNumber)) {
            best = i;
            bestNumber = number;
        }
    }
    if (best < 0)
        return false;
    index = best;
    issuer = (*this)[best];
    orderNumber = issuer->hasMessage();
    return true;
}

uint32_t CMsgIssuerVec::getOldestOrderNumber() const
{
    int32_t index = 0;
    uint32_t orderNumber = 0;
    IMsgIssuer* issuer = nullptr;
    return selectIssuer(0, index, orderNumber, issuer) ? orderNumber : 0;
}
