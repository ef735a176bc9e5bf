/*
 * Builds operation steps, each helper wrapping its arguments into one alternative of
 * OperationStep's variant, and moves a COperation through its step list. Advance and Restart both
 * set the phase back to start, so the engine begins each step with nothing sent.
 */
#include "device/operation.h"

OperationStep WriteRegister(std::uint16_t wRegister, std::uint16_t wValue)
{
    return {WriteRegisterStep{wRegister, wValue}};
}

OperationStep ReadRegisters(std::uint16_t wStart, std::uint16_t wCount,
                            std::function<void(const CModbusRequest&)> fnReply)
{
    return {ReadRegistersStep{wStart, wCount, std::move(fnReply)}};
}

OperationStep TransferPages(TransferDirection direction, PageSpan pages)
{
    return {TransferPagesStep{direction, pages}};
}

OperationStep DecodeAndCheck(std::function<bool()> fnDecode)
{
    return {DecodeStep{std::move(fnDecode)}};
}

OperationStep Call(std::function<void()> fnAction)
{
    return {CallStep{std::move(fnAction)}};
}

OperationStep End(std::function<void()> fnAction)
{
    return {EndStep{std::move(fnAction)}};
}

OperationStep SameTick(OperationStep step)
{
    // Only the flag changes. The step is taken by value, so any built step can be wrapped, e.g.
    // SameTick(Call(f)).
    step.m_bSameTick = true;
    return step;
}

COperation::COperation(DeviceOp kind, int nPagesTotal, std::vector<OperationStep> steps)
    : m_nPagesTotal(nPagesTotal), m_kind(kind), m_steps(std::move(steps))
{
}

bool COperation::Advance()
{
    ++m_nStep;
    m_phase = StepPhase::start;
    // AtEnd is checked first, so Current is never read past the list. A false result also means
    // the new step waits for the next tick.
    return !AtEnd() && Current().m_bSameTick;
}

void COperation::Restart()
{
    m_nStep = 0;
    m_phase = StepPhase::start;
}
