// A host for the operation sequencer that keeps everything the sequencer tells it, takes what an
// action read into the test's definition and calibration as the main dialog takes it into its
// editor, shows no controls and answers the calibration read for editing through a function the
// test chooses.
#pragma once

#include "device/sequencer_host.h"
#include "device/transfer_request.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"
#include "waveform/waveform_synthesizer.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CRecordingHost : public CSequencerHost
{
public:
    CRecordingHost(WaveformDefinition& def, CalibrationTable& cal) : m_def(def), m_cal(cal) {}

    // An alert is a message; a busy status disables the controls, an idle one enables them.
    void ShowStatus(const StatusLine& status) override
    {
        if (status.m_kind == StatusKind::alert) {
            m_arMessages.push_back(status.m_strText);
            return;
        }
        m_arStatuses.push_back(status.m_strText);
        m_arStatusKinds.push_back(status.m_kind);
        const bool bBusy = status.m_kind == StatusKind::busy;
        if (bBusy && m_bControlsEnabled)
            ++m_nDisables;
        m_bControlsEnabled = !bBusy;
    }
    // The views of the editor's definition, made again.
    void RecomputeWaveforms()
    {
        ++m_nRecomputes;
        CNoView normal;
        CNoView transient;
        m_synthesizer.RecomputeWaveforms(m_def, m_cal, ChannelShowFlags(), normal, transient);
    }
    // The block of this host's last recomputation, for a test's own comparison.
    const SampleBlock& Samples() const { return m_synthesizer.Block(); }
    void ShowProgress(int nDone, int nTotal) override { m_arProgress.emplace_back(nDone, nTotal); }
    // What was read goes into the editor (the lists and views follow a definition, the views a
    // calibration); a refusal or a file error is told in a message, and so is a read-back that
    // differs, as the command-line tool tells them; the calibration read for editing opens the
    // "dialog". The controls come back unless the sequencer is still busy.
    void OperationEnded(const Outcome& outcome) override
    {
        m_arOutcomes.push_back(outcome);
        const TakenIn taken = TakeInto(outcome, m_def, m_cal);
        if (taken.m_bDefinition)
            ++m_nListFills;
        if (taken.m_bDefinition || taken.m_bCalibration)
            RecomputeWaveforms();
        if (TellsInMessage(outcome.m_kind))
            m_arMessages.push_back(outcome.m_strText);
        if (!outcome.m_differences.empty())
            m_arMessages.push_back(
                OperationTexts::ReadBackDifferencesMessage(outcome.m_differences));
        if (outcome.m_pRead && outcome.m_pRead->m_target == ReadTarget::calibration) {
            ++m_nCalibrationDialogs;
            if (m_fnCalibrationDialog)
                m_fnCalibrationDialog();
        }
        m_bControlsEnabled = !m_fnBusy || !m_fnBusy();
    }

    std::string LastStatus() const { return m_arStatuses.empty() ? "" : m_arStatuses.back(); }

    std::function<bool()> m_fnBusy; // what an outcome asks: the sequencer's IsBusy
    std::function<void()> m_fnCalibrationDialog;

    bool m_bControlsEnabled = true;
    int m_nDisables = 0; // busy statuses that found the controls enabled
    int m_nListFills = 0;
    int m_nCalibrationDialogs = 0;
    int m_nRecomputes = 0;
    std::vector<std::string> m_arStatuses;
    std::vector<StatusKind> m_arStatusKinds; // of each of m_arStatuses
    std::vector<std::string> m_arMessages;
    std::vector<std::pair<int, int>> m_arProgress;
    std::vector<Outcome> m_arOutcomes;

private:
    class CNoView : public CGraphPointSink
    {
    public:
        void ClearPoints() override {}
        void AddPoint(int, double) override {}
        void Redraw() override {}
    };

    WaveformDefinition& m_def;
    CalibrationTable& m_cal;
    CWaveformSynthesizer m_synthesizer;
};
