#include "scpi/scpi_status.h"

#include "scpi/scpi_errors.h"

namespace scpi {

namespace {

constexpr unsigned kErrorQueued = 1u << 2;
constexpr unsigned kQuestionableSummary = 1u << 3;
constexpr unsigned kEventSummary = 1u << 5;
constexpr unsigned kServiceRequest = 1u << 6;
constexpr unsigned kOperationSummary = 1u << 7;

} // namespace

void CScpiStatus::AddError(int nCode, const std::string& strDetail)
{
    SetEvent(EventBitFor(nCode));
    if (m_arErrors.size() < kQueueDepth) {
        m_arErrors.push_back(ErrorEntryText(nCode, strDetail));
        return;
    }
    m_arErrors.back() = ErrorEntryText(kQueueOverflow, {});
}

std::string CScpiStatus::NextError()
{
    if (m_arErrors.empty())
        return ErrorEntryText(kNoError, {});
    std::string strEntry = std::move(m_arErrors.front());
    m_arErrors.pop_front();
    return strEntry;
}

unsigned CScpiStatus::TakeEvents()
{
    const unsigned nEvents = m_nEvents;
    m_nEvents = 0;
    return nEvents;
}

unsigned CScpiStatus::StatusByte() const
{
    unsigned nByte = 0;
    if (!m_arErrors.empty())
        nByte |= kErrorQueued;
    if (m_questionable.Summary())
        nByte |= kQuestionableSummary;
    if ((m_nEvents & m_nEventEnable) != 0)
        nByte |= kEventSummary;
    if (m_operation.Summary())
        nByte |= kOperationSummary;
    if ((nByte & m_nServiceEnable) != 0)
        nByte |= kServiceRequest;
    return nByte;
}

void CScpiStatus::Clear()
{
    m_arErrors.clear();
    m_nEvents = 0;
    m_operation.m_nEvents = 0;
    m_questionable.m_nEvents = 0;
}

void CScpiStatus::Register::SetCondition(unsigned nCondition)
{
    m_nEvents |= nCondition & ~m_nCondition;
    m_nCondition = nCondition;
}

unsigned CScpiStatus::Register::TakeEvents()
{
    const unsigned nEvents = m_nEvents;
    m_nEvents = 0;
    return nEvents;
}

void CScpiStatus::Preset()
{
    m_operation.m_nEnable = 0;
    m_questionable.m_nEnable = 0;
}

} // namespace scpi
