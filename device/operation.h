// An operation of the sequencer as a short list of steps built from a few primitives: write a
// register, read registers, transfer a block of pages in or out, decode and check a block, call
// a small action, end. The list says what is sent and in which order; COperationSequencer runs
// it one step a tick and owns the request in flight. Each operation keeps its own progress
// (step, pages, CRC mismatches) in its COperation object.
#pragma once

#include "device/device_op.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CModbusRequest;

enum class StepKind
{
    writeRegister, // one register, its value computed when the step runs
    readRegisters, // registers handed to an action once they arrive
    transferPages, // page register, page write or read, check, next page
    decode,        // a block read in: the first CRC mismatch reads it again, the second is told
    call,          // a small action (recompute, encode); takes a tick of its own
    end            // the operation ends; the action says how (and may start the next one)
};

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

struct OperationStep
{
    StepKind m_kind = StepKind::call;
    // Runs in the same tick as the end of the step before it instead of the next one.
    bool m_bSameTick = false;
    std::uint16_t m_wRegister = 0;
    std::uint16_t m_wCount = 0;
    TransferDirection m_direction = TransferDirection::in;
    std::function<std::uint16_t()> m_fnValue;
    std::function<PageSpan()> m_fnPages;
    std::function<bool()> m_fnDecode; // true: the block failed its CRC
    std::function<void(const CModbusRequest&)> m_fnReply;
    std::function<void()> m_fnAction;
};

OperationStep WriteRegister(std::uint16_t wRegister, std::function<std::uint16_t()> fnValue);
OperationStep ReadRegisters(std::uint16_t wStart, std::uint16_t wCount,
                            std::function<void(const CModbusRequest&)> fnReply);
OperationStep TransferPages(TransferDirection direction, std::function<PageSpan()> fnPages);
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
