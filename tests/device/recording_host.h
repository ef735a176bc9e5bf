// A host for the operation sequencer that keeps everything the sequencer tells it, shows no
// controls and answers the calibration read for editing through a function the test chooses.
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

    void DisableAllControls() override
    {
        m_bControlsEnabled = false;
        ++m_nDisables;
    }
    void EnableControls() override { m_bControlsEnabled = !m_fnBusy || !m_fnBusy(); }
    void ShowStatus(const std::string& strStatus) override { m_arStatuses.push_back(strStatus); }
    void ShowMembers() override { ++m_nShows; }
    void FillHarmonicList() override { ++m_nListFills; }
    void MessageBox(const std::string& strText) override { m_arMessages.push_back(strText); }
    void RecomputeWaveforms() override
    {
        ++m_nRecomputes;
        CNoView normal;
        CNoView transient;
        m_synthesizer.RecomputeWaveforms(m_def, m_cal, ChannelShowFlags(), normal, transient);
    }
    // The block of this host's last recomputation, for a test's own comparison.
    const SampleBlock& Samples() const { return m_synthesizer.Block(); }
    void ShowProgress(int nDone, int nTotal) override { m_arProgress.emplace_back(nDone, nTotal); }
    // The calibration read for editing opens the "dialog"; a read-back that differs is told in
    // a message, as the command-line tool tells it.
    void OperationEnded(const Outcome& outcome) override
    {
        m_arOutcomes.push_back(outcome);
        if (!outcome.m_differences.empty())
            MessageBox(OperationTexts::ReadBackDifferencesMessage(outcome.m_differences));
        if (outcome.m_pRead && outcome.m_pRead->m_target == ReadTarget::calibration) {
            ++m_nCalibrationDialogs;
            if (m_fnCalibrationDialog)
                m_fnCalibrationDialog();
        }
    }

    std::string LastStatus() const { return m_arStatuses.empty() ? "" : m_arStatuses.back(); }

    std::function<bool()> m_fnBusy; // what EnableControls asks: the sequencer's IsBusy
    std::function<void()> m_fnCalibrationDialog;

    bool m_bControlsEnabled = true;
    int m_nDisables = 0;
    int m_nShows = 0;
    int m_nListFills = 0;
    int m_nCalibrationDialogs = 0;
    int m_nRecomputes = 0;
    std::vector<std::string> m_arStatuses;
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
