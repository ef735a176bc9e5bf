// The main window's one table of enabling rules: every control the rules touch, by its object
// name (the number its form gives it), with the rule that says when it can be used. A control the
// table does not name (labels, frames, lists, graphs, the channel boxes, which only choose what is
// drawn) is never disabled. Adding a control that an operation must not meet halfway is one
// line here.
#pragma once

#include <span>

enum class EnablingRule
{
    alwaysOn,         // it only shows or reads: usable also while an operation runs
    whileIdle,        // an operator control: disabled while an operation or a test plan runs
    idleNoInrush,     // ... and while the inrush preset is chosen (it has no duration)
    idleWithCopy,     // ... and until Copy has filled the buffer
    idleFrequencyOk,  // ... and while the frequency edit holds what the generator refuses
    idleDurationOk,   // ... and while the duration edit does
    idleDefinitionOk, // ... and while an angle or the frequency edit does
};

// What the rules weigh.
struct EnablingState
{
    bool m_bBusy = false;     // an operation runs
    bool m_bPlanRuns = false; // a test plan runs on the generator from its window
    bool m_bInrush = false;   // the inrush preset is chosen
    bool m_bCopyHeld = false;
    bool m_bAnglesOk = true; // every angle edit holds a value the preset block keeps
    bool m_bFrequencyOk = true;
    bool m_bDurationOk = true;
};

struct EnablingEntry
{
    const char* szObjectName;
    EnablingRule rule;
};

bool IsEnabledBy(EnablingRule rule, const EnablingState& state);
// Whether the rule disables its control while an operation runs.
bool IsOperatorRule(EnablingRule rule);

std::span<const EnablingEntry> MainWindowEnablingRules();
