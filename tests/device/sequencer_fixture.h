// The operation sequencer in-process: a master on the virtual generator's transport, a virtual
// clock that moves only when the test ticks, and a recording host. Retries and time-outs take
// microseconds; a failing test prints the master's raw frames and the generator's request log.
#pragma once

#include "device/block_buffer.h"
#include "device/calibration_block.h"
#include "device/operation_sequencer.h"
#include "device/preset_block.h"
#include "device/recording_host.h"
#include "device/register_map.h"
#include "link/frame_trace.h"
#include "link/modbus_master.h"
#include "sim/sim_transport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

using RequestList = std::vector<std::string>;

inline std::string Hex4(int nValue)
{
    char szText[8];
    std::snprintf(szText, sizeof szText, "%04X", nValue & 0xFFFF);
    return szText;
}

inline void Append(RequestList& list, const RequestList& more)
{
    list.insert(list.end(), more.begin(), more.end());
}

// Page transfers as the request log describes them: the page register, then the data window.
inline RequestList PageTransfers(int nArea, int nPages, bool bWrite)
{
    RequestList list;
    for (int k = 0; k < nPages; ++k) {
        list.push_back("W 0F04=" + Hex4(nArea * 256 + k));
        list.push_back(bWrite ? "W 1000 x128" : "R 1000 x128");
    }
    return list;
}

inline RequestList CalibrationRead()
{
    return PageTransfers(kCalibrationArea, kCalibrationBlockPages, false);
}

inline RequestList PresetRead(int nArea)
{
    RequestList list = {"W 0F05=0001", "W 0F03=" + Hex4(nArea - 1)};
    Append(list, PageTransfers(16 + nArea, kPresetBlockPages, false));
    list.push_back("W 0F05=0000");
    return list;
}

inline RequestList PresetWrite(int nArea, int nSamplePages, int nFrequencyValue)
{
    RequestList list = {"W 0F05=0001", "W 0F01=" + Hex4(nArea), "W 0F00=" + Hex4(nFrequencyValue)};
    Append(list, PageTransfers(nArea, nSamplePages, true));
    list.push_back("W 0F03=" + Hex4(nArea - 1));
    list.push_back("W 0F01=" + Hex4(16 + nArea));
    Append(list, PageTransfers(16 + nArea, kPresetBlockPages, true));
    list.push_back("W 0F05=0000");
    return list;
}

// A definition whose fields all differ from the defaults and survive the preset block exactly:
// positive values in hundredths (the block truncates, so negative ones lose a step), whole
// degrees for the angles the controls round, and no transient V1N angle, which the files omit.
inline WaveformDefinition DistinctWaveform(int nSeed)
{
    WaveformDefinition def;
    def.m_fNormalScale[1][2] = 12.25 + nSeed;
    def.m_fNormalScale[0][0] = 80.5;
    def.m_fNormalPhase[0][0] = 45.5 + nSeed;
    def.m_fTransientScale[4][10] = 3.75;
    def.m_fTransientPhase[7][63] = 90.25;
    // Negative values in hundredths, which must come back as themselves.
    def.m_fNormalPhase[2][1] = -30.0;
    def.m_fTransientPhase[5][3] = -0.25 - nSeed;
    def.m_fV12Angle = 110 + nSeed;
    def.m_fV23Angle = 125;
    def.m_fVI1Angle = 5;
    def.m_fVI2Angle = 30;
    def.m_fVI3Angle = 2;
    def.m_fV1NAngle = 1;
    def.m_fTransientV12Angle = 100;
    def.m_fTransientV23Angle = 140 - nSeed;
    def.m_fTransientVI1Angle = 7;
    def.m_fTransientVI2Angle = 8;
    def.m_fTransientVI3Angle = 15;
    def.m_fFrequency = 50 + 0.5 * nSeed;
    def.m_nTransientCycles = 3 + nSeed;
    def.m_wSubcycleChannelMask = static_cast<std::uint16_t>(0x11 + nSeed);
    def.m_fSubcycleFrequency = 800 + nSeed;
    def.m_fSubcycleAmplitude = 20.5;
    def.m_fSubcycleDuration = 1.25;
    def.m_fSubcycleDelay = 2.5;
    def.m_fSubcycleDecay = 0.75;
    return def;
}

// Every field that the preset block carries.
inline void ExpectSameWaveform(const WaveformDefinition& actual, const WaveformDefinition& expected)
{
    EXPECT_EQ(actual.m_fNormalScale, expected.m_fNormalScale);
    EXPECT_EQ(actual.m_fNormalPhase, expected.m_fNormalPhase);
    EXPECT_EQ(actual.m_fTransientScale, expected.m_fTransientScale);
    EXPECT_EQ(actual.m_fTransientPhase, expected.m_fTransientPhase);
    const double WaveformDefinition::*const apFields[] = {
        &WaveformDefinition::m_fV12Angle,          &WaveformDefinition::m_fV23Angle,
        &WaveformDefinition::m_fVI1Angle,          &WaveformDefinition::m_fVI2Angle,
        &WaveformDefinition::m_fVI3Angle,          &WaveformDefinition::m_fV1NAngle,
        &WaveformDefinition::m_fTransientV12Angle, &WaveformDefinition::m_fTransientV23Angle,
        &WaveformDefinition::m_fTransientVI1Angle, &WaveformDefinition::m_fTransientVI2Angle,
        &WaveformDefinition::m_fTransientVI3Angle, &WaveformDefinition::m_fTransientV1NAngle,
        &WaveformDefinition::m_fFrequency,         &WaveformDefinition::m_fSubcycleFrequency,
        &WaveformDefinition::m_fSubcycleAmplitude, &WaveformDefinition::m_fSubcycleDuration,
        &WaveformDefinition::m_fSubcycleDelay,     &WaveformDefinition::m_fSubcycleDecay};
    for (std::size_t i = 0; i < std::size(apFields); ++i)
        EXPECT_EQ(actual.*apFields[i], expected.*apFields[i]) << "field " << i;
    EXPECT_EQ(actual.m_nTransientCycles, expected.m_nTransientCycles);
    EXPECT_EQ(actual.m_wSubcycleChannelMask, expected.m_wSubcycleChannelMask);
}

class SequencerTest : public ::testing::Test
{
protected:
    SequencerTest()
    {
        auto pTransport = std::make_unique<CSimTransport>(m_generator, m_clock);
        m_pTransport = pTransport.get();
        m_pMaster = std::make_unique<CModBusMaster>(std::move(pTransport));
        m_pMaster->SetClock([this] { return m_clock.NowMs(); });
        m_trace.Attach(*m_pMaster);
        m_pLink = std::make_unique<CDeviceLink>(*m_pMaster);
        m_pSequencer = std::make_unique<COperationSequencer>(m_host, *m_pLink, m_calibration);
        m_pLink->SetPort(kSimPort);
        m_host.m_fnBusy = [this] { return m_pSequencer->IsBusy(); };
    }

    ~SequencerTest() override
    {
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    void TearDown() override
    {
        if (!HasFailure())
            return;
        std::cerr << "frame trace (last 40):\n";
        const auto& entries = m_trace.Entries();
        CFrameTrace tail;
        for (std::size_t i = entries.size() > 40 ? entries.size() - 40 : 0; i < entries.size(); ++i)
            tail.Add(entries[i]);
        std::cerr << tail.Format() << "status: " << m_pSequencer->Status() << "\n";
    }

    COperationSequencer& Sequencer() { return *m_pSequencer; }
    CDeviceLink& Link() { return *m_pLink; }

    // Ticks of 1 ms until the sequencer is idle; false when it is still busy after nMaxTicks
    // ticks of virtual time.
    bool TickUntilIdle(int nMaxTicks = 100000)
    {
        for (int i = 0; i < nMaxTicks && m_pSequencer->IsBusy(); ++i) {
            m_clock.AdvanceMs(1);
            m_pSequencer->Tick();
        }
        return !m_pSequencer->IsBusy();
    }

    // Ticks until the condition holds (virtual time); false after nMaxTicks.
    bool TickUntil(const std::function<bool()>& fnDone, int nMaxTicks = 100000)
    {
        for (int i = 0; i < nMaxTicks && !fnDone(); ++i) {
            m_clock.AdvanceMs(1);
            m_pSequencer->Tick();
        }
        return fnDone();
    }

    RequestList Log() const { return m_generator.DescribeLog(); }

    template <class Fn> auto WithModel(Fn fn) { return m_generator.WithModel(fn); }

    void SetFaults(const std::function<void(FaultPlan&)>& fnChange)
    {
        FaultPlan plan = m_generator.Faults();
        fnChange(plan);
        m_generator.SetFaults(plan);
    }

    // Puts a block into consecutive pages of an area, as a write through the link would.
    void StoreBlock(int nArea, const BlockBuffer& buffer, int nPages)
    {
        WithModel([&](CDeviceModel& model) {
            for (int k = 0; k < nPages; ++k) {
                PageWords words;
                std::copy_n(buffer.begin() + 128 * k, 128, words.begin());
                model.SetPage(PageNumber(nArea, k), words);
            }
        });
    }

    BlockBuffer LoadBlock(int nArea, int nPages)
    {
        BlockBuffer buffer;
        FillAbsent(buffer);
        WithModel([&](CDeviceModel& model) {
            for (int k = 0; k < nPages; ++k) {
                PageWords words = model.Page(PageNumber(nArea, k));
                std::copy(words.begin(), words.end(), buffer.begin() + 128 * k);
            }
        });
        return buffer;
    }

    void StorePreset(int nPreset, const WaveformDefinition& def)
    {
        BlockBuffer buffer;
        EncodePresetBlock(def, buffer);
        StoreBlock(16 + PresetArea(nPreset), buffer, kPresetBlockPages);
    }

    // The definition that the generator holds for a preset, as a preset read decodes it.
    WaveformDefinition StoredPreset(int nPreset)
    {
        WaveformDefinition def;
        DecodePresetBlock(LoadBlock(16 + PresetArea(nPreset), kPresetBlockPages), def);
        return def;
    }

    void StoreCalibration(const CalibrationTable& cal)
    {
        BlockBuffer buffer;
        EncodeCalibrationBlock(cal, buffer);
        StoreBlock(kCalibrationArea, buffer, kCalibrationBlockPages);
    }

    void SetGeneratorRegister(std::uint16_t wRegister, std::uint16_t wValue)
    {
        WithModel([&](CDeviceModel& model) { model.SetRegister(wRegister, wValue); });
    }

    // Reads the calibration once (the Calibrate action, its dialog cancelled), so that a write
    // goes straight to the preset; the request log starts empty afterwards.
    void ReadCalibrationFirst()
    {
        Sequencer().StartCalibrate();
        ASSERT_TRUE(TickUntilIdle());
        ASSERT_FALSE(Sequencer().CalibrationUnread());
        m_nRequestBase = m_generator.RequestLog().back().m_nNumber;
        m_generator.ClearLog();
        m_host.m_arStatuses.clear();
        m_host.m_nCalibrationDialogs = 0;
    }

    // A scratch folder of the test's own, removed with the fixture.
    const std::filesystem::path& Folder()
    {
        if (m_folder.empty()) {
            m_folder = std::filesystem::temp_directory_path() /
                       ("quarvex-sequencer-" + std::to_string(std::random_device()()));
            std::filesystem::create_directories(m_folder);
        }
        return m_folder;
    }

    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    const PortId kSimPort = PortId::FromName("sim"); // what the virtual generator answers on
    std::filesystem::path m_folder;
    int m_nRequestBase = 0; // requests before those of the log (fault plans count them all)
    CVirtualClock m_clock;
    CVirtualGenerator m_generator;
    CSimTransport* m_pTransport = nullptr;
    std::unique_ptr<CModBusMaster> m_pMaster;
    std::unique_ptr<CDeviceLink> m_pLink;
    CFrameTrace m_trace;
    WaveformDefinition m_def;
    CalibrationTable m_cal;
    CRecordingHost m_host{m_def, m_cal};
    CGeneratorCalibration m_calibration; // the generator's, as the sequencer knows it
    std::unique_ptr<COperationSequencer> m_pSequencer;
};
