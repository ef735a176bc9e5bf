#include "app/enabling_rules.h"

namespace {

using R = EnablingRule;

const EnablingEntry kMainWindowRules[] = {
    {"1011", R::whileIdle},        // the port list
    {"1014", R::whileIdle},        // Refresh
    {"1016", R::whileIdle},        // preset None
    {"1017", R::whileIdle},        // preset 1
    {"1018", R::whileIdle},        // preset 2
    {"1019", R::whileIdle},        // preset 3
    {"1020", R::whileIdle},        // preset 4
    {"1021", R::whileIdle},        // preset 5
    {"1022", R::whileIdle},        // preset 6
    {"1167", R::whileIdle},        // preset 7 - Inrush
    {"1012", R::idleDefinitionOk}, // Write Waveforms
    {"1213", R::whileIdle},        // Verify after write
    {"1211", R::idleNoInrush},     // Duration
    {"1168", R::idleNoInrush},     // the duration edit
    {"1212", R::idleNoInrush},     // cycles
    {"1169", R::idleDurationOk},   // Trigger
    {"1166", R::whileIdle},        // the frequency edit
    {"1170", R::idleFrequencyOk},  // Set
    {"1197", R::whileIdle},        // Copy
    {"1198", R::idleWithCopy},     // Paste
    {"1199", R::whileIdle},        // Reset
    {"1193", R::whileIdle},        // Export
    {"1194", R::whileIdle},        // Import
    {"1171", R::whileIdle},        // Save
    {"1172", R::whileIdle},        // Load
    {"1252", R::whileIdle},        // Recent files
    {"1250", R::alwaysOn},         // Measurements...
    {"1254", R::alwaysOn},         // Test plan...: its window refuses a run while busy
    {"1255", R::whileIdle},        // New from shape...
    {"1256", R::whileIdle},        // Fit recording...
    {"1189", R::whileIdle},        // normal full scale
    {"1190", R::whileIdle},        // transient full scale
    {"1173", R::whileIdle},        // V1N angle
    {"1023", R::whileIdle},        // V12 angle
    {"1024", R::whileIdle},        // V23 angle
    {"1025", R::whileIdle},        // VI1 angle
    {"1026", R::whileIdle},        // VI2 angle
    {"1027", R::whileIdle},        // VI3 angle
    {"1174", R::whileIdle},        // transient V1N angle
    {"1028", R::whileIdle},        // transient V12 angle
    {"1029", R::whileIdle},        // transient V23 angle
    {"1030", R::whileIdle},        // transient VI1 angle
    {"1031", R::whileIdle},        // transient VI2 angle
    {"1032", R::whileIdle},        // transient VI3 angle
    {"1192", R::whileIdle},        // Subcycle
    {"1176", R::whileIdle},        // Make Waveform, hidden: Enter
    {"1178", R::whileIdle},        // its transient twin, hidden
    {"1191", R::whileIdle},        // Calibrate, hidden: F4
    {"about", R::alwaysOn},        // About Quarvex...
    {"1253", R::alwaysOn},         // Operation history
};

} // namespace

bool IsOperatorRule(EnablingRule rule)
{
    return rule != R::alwaysOn;
}

bool IsEnabledBy(EnablingRule rule, const EnablingState& state)
{
    if (!IsOperatorRule(rule))
        return true;
    if (state.m_bBusy || state.m_bPlanRuns)
        return false;
    switch (rule) {
    case R::idleNoInrush:
        return !state.m_bInrush;
    case R::idleWithCopy:
        return state.m_bCopyHeld;
    case R::idleFrequencyOk:
        return state.m_bFrequencyOk;
    case R::idleDurationOk:
        return state.m_bDurationOk;
    case R::idleDefinitionOk:
        return state.m_bAnglesOk && state.m_bFrequencyOk;
    default:
        return true;
    }
}

std::span<const EnablingEntry> MainWindowEnablingRules()
{
    return kMainWindowRules;
}
