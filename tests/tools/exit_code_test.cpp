// quarvexctl's exit status from how an operation ended: the documented codes, one per outcome.
#include "tools/exit_codes.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(ExitCode, EachOutcomeHasItsDocumentedCode)
{
    using enum OutcomeKind;
    const std::pair<OutcomeKind, int> kTable[] = {
        {done, 0},          {verified, 0},       {portUnavailable, 1}, {outputFailed, 1},
        {noTimer, 1},       {noPresetChosen, 2}, {valuesRefused, 2},   {fileError, 2},
        {crcError, 3},      {notVerified, 3},    {readBackDiffers, 4}, {portInUse, 5},
        {requestFailed, 6}, {exceptionReply, 7}, {connectionLost, 8}};
    for (const auto& [kind, nCode] : kTable)
        EXPECT_EQ(ExitCodeFor(kind), nCode) << static_cast<int>(kind);
    static_assert(ExitCodeFor(OutcomeKind::crcError) == kExitCrcError);
    static_assert(ExitCodeFor(OutcomeKind::portInUse) == kExitPortInUse);
}

} // namespace
