/*
 * Hands two P1 switch sets to the shared common-gain comparison.
 */
#include "VorUzu/model/DIPSwitchMatchP1.h"

#include "VorUzu/model/DIPSwitchesP1.h"

void CDIPSwitchMatchP1::compare(const CDIPSwitchesP1& configured, const CDIPSwitchesP1& physical)
{
    compareSets(configured, physical);
}
