#include "device/operation.h"

OperationStep WriteRegister(std::uint16_t wRegister, std::function<std::uint16_t()> fnValue)
{
    OperationStep step;
    step.m_kind = StepKind::writeRegister;
    step.m_wRegister = wRegister;
    step.m_fnValue = std::move(fnValue);
    return step;
}

OperationStep ReadRegisters(std::uint16_t wStart, std::uint16_t wCount,
                            std::function<void(const CModbusRequest&)> fnReply)
{
    OperationStep step;
    step.m_kind = StepKind::readRegisters;
    step.m_wRegister = wStart;
    step.m_wCount = wCount;
    step.m_fnReply = std::move(fnReply);
    return step;
}

OperationStep TransferPages(TransferDirection direction, std::function<PageSpan()> fnPages)
{
    OperationStep step;
    step.m_kind = StepKind::transferPages;
    step.m_direction = direction;
    step.m_fnPages = std::move(fnPages);
    return step;
}

OperationStep DecodeAndCheck(std::function<bool()> fnDecode)
{
    OperationStep step;
    step.m_kind = StepKind::decode;
    step.m_fnDecode = std::move(fnDecode);
    return step;
}

OperationStep Call(std::function<void()> fnAction)
{
    OperationStep step;
    step.m_kind = StepKind::call;
    step.m_fnAction = std::move(fnAction);
    return step;
}

OperationStep End(std::function<void()> fnAction)
{
    OperationStep step = Call(std::move(fnAction));
    step.m_kind = StepKind::end;
    return step;
}

OperationStep SameTick(OperationStep step)
{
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
    return !AtEnd() && Current().m_bSameTick;
}

void COperation::Restart()
{
    m_nStep = 0;
    m_phase = StepPhase::start;
}
