/*
 * Hands two P38 switch sets to the shared common-gain comparison.
 */
#include "VorUzu/model/DIPSwitchMatchP38.h"

#include "VorUzu/model/DIPSwitchesP38.h"

void CDIPSwitchMatchP38::compare(const CDIPSwitchesP38& configured, const CDIPSwitchesP38& physical)
{
    compareSets(configured, physical);
}
