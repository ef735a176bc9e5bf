// A request of the transfer engine as a short list of steps built from a few primitives: write a
// register, read registers, transfer a block of pages in or out, decode and check a block, call
// a small action, end. The list says what is sent and in which order; CTransferEngine runs it
// one step a tick and owns the request frame in flight. Each operation keeps its own progress
// (step, pages, CRC mismatches) in its COperation object.
#pragma once

#include "device/device_op.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

class CModbusRequest;

enum class TransferDirection
{
    in,
    out
};

struct PageSpan
{
    int m_nFirstPage = 0;
    int m_nPages = 0;
};

// The steps, each with only what it needs. Values and pages are known when the operation is
// built; only what depends on what the generator sent is a function.
struct WriteRegisterStep
{
    std::uint16_t m_wRegister = 0;
    std::uint16_t m_wValue = 0;
};

struct ReadRegistersStep // the registers are handed to m_fnReply once they arrive
{
    std::uint16_t m_wStart = 0;
    std::uint16_t m_wCount = 0;
    std::function<void(const CModbusRequest&)> m_fnReply;
};

struct TransferPagesStep // page register, page write or read, check, next page
{
    TransferDirection m_direction = TransferDirection::in;
    PageSpan m_pages;
};

struct DecodeStep // the first CRC mismatch reads the block again, the second is told
{
    std::function<bool()> m_fnDecode; // true: the block failed its CRC
};

struct CallStep // a small action; takes a tick of its own unless marked SameTick
{
    std::function<void()> m_fnAction;
};

struct EndStep // the operation ends; the action says how (and may follow with the next one)
{
    std::function<void()> m_fnAction;
};

struct OperationStep
{
    std::variant<WriteRegisterStep, ReadRegistersStep, TransferPagesStep, DecodeStep, CallStep,
                 EndStep>
        m_step;
    // Runs in the same tick as the end of the step before it instead of the next one.
    bool m_bSameTick = false;
};

OperationStep WriteRegister(std::uint16_t wRegister, std::uint16_t wValue);
OperationStep ReadRegisters(std::uint16_t wStart, std::uint16_t wCount,
                            std::function<void(const CModbusRequest&)> fnReply);
OperationStep TransferPages(TransferDirection direction, PageSpan pages);
OperationStep DecodeAndCheck(std::function<bool()> fnDecode);
OperationStep Call(std::function<void()> fnAction);
OperationStep End(std::function<void()> fnAction);
OperationStep SameTick(OperationStep step);

// Where a transfer is: which page, and what the step waits for.
enum class StepPhase
{
    start,            // nothing sent for this step yet
    awaitReply,       // a register write or read
    sendPageRegister, // a transfer's next page
    awaitPageRegister,
    awaitPage
};

class COperation
{
public:
    COperation(DeviceOp kind, int nPagesTotal, std::vector<OperationStep> steps);

    DeviceOp Kind() const { return m_kind; }
    const OperationStep& Current() const { return m_steps[m_nStep]; }
    bool AtEnd() const { return m_nStep >= m_steps.size(); }
    std::size_t StepIndex() const { return m_nStep; }
    // The next step, in this tick when it says so.
    bool Advance();
    // The block read again from the top of the list.
    void Restart();

    StepPhase m_phase = StepPhase::start;
    PageSpan m_transfer;   // of the running or last transfer
    int m_nPageIndex = 0;  // within m_transfer
    int m_nPagesDone = 0;  // progress of this operation's transfers
    int m_nPagesTotal = 0; // grows by a block read again
    int m_nCrcFailures = 0;
    bool m_bCrcFailed = false; // the last block decoded

private:
    DeviceOp m_kind;
    std::vector<OperationStep> m_steps;
    std::size_t m_nStep = 0;
};
