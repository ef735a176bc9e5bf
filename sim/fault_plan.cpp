/*
 * Matches a request number against a selector's listed numbers or its period.
 */
#include "sim/fault_plan.h"

bool RequestSelector::Matches(int nRequest) const
{
    // A number matches when it is listed or is a multiple of a positive m_nEvery, so with m_nEvery
    // 3 requests 3, 6 and 9 match, and with m_nEvery 0 only the listed numbers do.
    return m_setNumbers.count(nRequest) != 0 || (m_nEvery > 0 && nRequest % m_nEvery == 0);
}
