// The generator's registers, storage areas and exception replies, request by request.
#include "sim/device_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Function 16 request of the given values.
Bytes Write(std::uint8_t byAddress, std::uint16_t wStart, const std::vector<std::uint16_t>& values)
{
    auto nCount = static_cast<std::uint16_t>(values.size());
    Bytes pdu = {byAddress,
                 16,
                 static_cast<std::uint8_t>(wStart >> 8),
                 static_cast<std::uint8_t>(wStart),
                 static_cast<std::uint8_t>(nCount >> 8),
                 static_cast<std::uint8_t>(nCount),
                 static_cast<std::uint8_t>(2 * nCount)};
    for (std::uint16_t w : values) {
        pdu.push_back(static_cast<std::uint8_t>(w >> 8));
        pdu.push_back(static_cast<std::uint8_t>(w));
    }
    return pdu;
}

Bytes Read(std::uint16_t wStart, std::uint16_t wCount, std::uint8_t byAddress = 1)
{
    return {byAddress,
            3,
            static_cast<std::uint8_t>(wStart >> 8),
            static_cast<std::uint8_t>(wStart),
            static_cast<std::uint8_t>(wCount >> 8),
            static_cast<std::uint8_t>(wCount)};
}

Bytes Exception(std::uint8_t byFunction, std::uint8_t byCode)
{
    return {1, static_cast<std::uint8_t>(byFunction | 0x80), byCode};
}

struct RequestCase
{
    const char* szName;
    Bytes request;
    std::optional<Bytes> reply;
};

class ModelRequests : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(ModelRequests, AnswersAsTheGenerator)
{
    CDeviceModel model;
    EXPECT_EQ(model.Handle(GetParam().request), GetParam().reply);
}

Bytes Zeros(std::size_t n)
{
    return Bytes(n, 0);
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Registers, ModelRequests,
    ::testing::Values(
        RequestCase{"FirmwareVersion", Read(0x0000, 8),
                    Concat(Concat({1, 3, 16}, Zeros(14)), {0x01, 0x05})},
        RequestCase{"Status", Read(0x0F00, 6),
                    Bytes{1, 3, 12, 0x1E, 0x00, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0}},
        RequestCase{"ErasedPageByteCountZero", Read(0x1000, 128),
                    Concat({1, 3, 0}, Bytes(256, 0xFF))},
        RequestCase{"WriteEchoesStartAndCount", Write(1, 0x0F05, {1}),
                    Bytes{1, 16, 0x0F, 0x05, 0, 1}},
        RequestCase{"GapRegister", Read(0x0008, 1), Exception(3, 2)},
        RequestCase{"ReadAcrossTheEnd", Read(0x0F04, 3), Exception(3, 2)},
        RequestCase{"ReadPastWindow", Read(0x1001, 128), Exception(3, 2)},
        RequestCase{"CountZero", Read(0x0F00, 0), Exception(3, 3)},
        RequestCase{"Count129", Read(0x1000, 129), Exception(3, 3)},
        RequestCase{"VersionIsReadOnly", Write(1, 0x0007, {0x0200}), Exception(16, 2)},
        RequestCase{"NoSuchArea", Write(1, 0x0F01, {9}), Exception(16, 3)},
        RequestCase{"PageOfNoArea", Write(1, 0x0F04, {0x0900}), Exception(16, 3)},
        RequestCase{"WindowBeforeAnAreaIsChosen", Write(1, 0x1000, {1, 2}), Exception(16, 4)},
        RequestCase{"ByteCountDisagrees", Bytes{1, 16, 0x0F, 0x05, 0, 1, 4, 0, 1},
                    Exception(16, 3)},
        RequestCase{"OtherFunction", Bytes{1, 6, 0x0F, 0x05, 0, 1}, Exception(6, 1)},
        RequestCase{"OtherAddress", Read(0, 8, 2), std::nullopt},
        RequestCase{"BroadcastReadIgnored", Read(0, 8, 0), std::nullopt},
        RequestCase{"BroadcastWriteUnanswered", Write(0, 0x0F05, {1}), std::nullopt}),
    [](const auto& info) { return std::string(info.param.szName); });

TEST(DeviceModelTest, PagesGoToTheChosenAreaAndReadBack)
{
    CDeviceModel model;
    std::vector<std::uint16_t> page(128);
    for (int i = 0; i < 128; ++i)
        page[i] = static_cast<std::uint16_t>(0x1200 + i);

    ASSERT_EQ(model.Handle(Write(1, 0x0F01, {18}))->size(), 6u);
    ASSERT_EQ(model.Handle(Write(1, 0x0F04, {0x1203}))->size(), 6u);
    ASSERT_EQ(model.Handle(Write(1, 0x1000, page))->size(), 6u);
    EXPECT_EQ(model.Page(0x1203)[127], 0x127F);
    EXPECT_EQ(model.Page(0x1202)[0], 0xFFFF);

    // Reads follow the page register, whatever area 0x0F01 names.
    model.Handle(Write(1, 0x0F04, {0x1F00}));
    EXPECT_EQ(model.Handle(Read(0x1000, 2)), (Bytes{1, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
    model.Handle(Write(1, 0x0F04, {0x1203}));
    EXPECT_EQ(model.Handle(Read(0x107E, 2)), (Bytes{1, 3, 4, 0x12, 0x7E, 0x12, 0x7F}));

    // A page of another area than the chosen one is refused and nothing changes.
    model.Handle(Write(1, 0x0F04, {0x1300}));
    EXPECT_EQ(model.Handle(Write(1, 0x1000, page)), Exception(16, 4));
    EXPECT_TRUE(model.WrittenPages().count(0x1300) == 0);

    // The inrush preset's sample area reaches page 0x077F.
    model.Handle(Write(1, 0x0F01, {7}));
    model.Handle(Write(1, 0x0F04, {0x077F}));
    ASSERT_EQ(model.Handle(Write(1, 0x1000, page))->size(), 6u);
    EXPECT_EQ(model.Page(0x077F)[0], 0x1200);
}

TEST(DeviceModelTest, BroadcastWriteIsCarriedOut)
{
    CDeviceModel model;
    model.Handle(Write(0, 0x0F03, {2}));
    EXPECT_EQ(model.Register(0x0F03), 2);
}

TEST(DeviceModelTest, StorageVersionCountsOnlyChanges)
{
    CDeviceModel model;
    model.Handle(Write(1, 0x0F01, {31}));
    model.Handle(Write(1, 0x0F04, {0x1F00}));
    std::uint64_t nBefore = model.StorageVersion();
    model.Handle(Write(1, 0x0F05, {1}));
    EXPECT_EQ(model.StorageVersion(), nBefore);
    model.Handle(Write(1, 0x1000, {5}));
    EXPECT_GT(model.StorageVersion(), nBefore);
    nBefore = model.StorageVersion();
    model.Handle(Write(1, 0x1000, {5}));
    EXPECT_EQ(model.StorageVersion(), nBefore);
}

} // namespace
