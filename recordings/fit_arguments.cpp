#include "recordings/fit_arguments.h"

#include "recordings/record_text.h"

namespace {

std::vector<std::string_view> SplitList(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (std::size_t nStart = 0;;) {
        const std::size_t nComma = text.find(',', nStart);
        parts.push_back(text.substr(nStart, nComma - nStart));
        if (nComma == std::string_view::npos)
            return parts;
        nStart = nComma + 1;
    }
}

std::optional<double> PositiveNumber(std::string_view text)
{
    const std::optional<double> value = ParseDecimal(text);
    if (!value || !(*value > 0.0))
        return std::nullopt;
    return value;
}

} // namespace

std::string ParseChannelMap(std::string_view text, std::vector<ChannelMapping>& mappings)
{
    for (const std::string_view pair : SplitList(text)) {
        const std::size_t nEquals = pair.rfind('=');
        const std::string_view name =
            TrimSpaces(pair.substr(0, nEquals == std::string_view::npos ? 0 : nEquals));
        const auto channel =
            nEquals == std::string_view::npos
                ? std::nullopt
                : ChannelFromName(UpperAscii(TrimSpaces(pair.substr(nEquals + 1))));
        if (name.empty() || !channel)
            return "NAME=CH with CH one of V1 V2 V3 VN I1 I2 I3 IN, not '" + std::string(pair) +
                   "'";
        mappings.push_back({std::string(name), *channel});
    }
    return {};
}

std::string ParseScales(std::string_view text, std::array<double, kChannelCount>& scales)
{
    if (const auto all = PositiveNumber(text)) {
        scales.fill(*all);
        return {};
    }
    for (const std::string_view pair : SplitList(text)) {
        const std::size_t nEquals = pair.find('=');
        const std::string key =
            UpperAscii(TrimSpaces(pair.substr(0, nEquals == std::string_view::npos ? 0 : nEquals)));
        const auto value = nEquals == std::string_view::npos
                               ? std::nullopt
                               : PositiveNumber(pair.substr(nEquals + 1));
        const auto channel = ChannelFromName(key);
        if (!value || (!channel && key != "V" && key != "I"))
            return "a number above 0 or KIND=S with KIND one of V I V1 V2 V3 VN I1 I2 I3 IN, "
                   "not '" +
                   std::string(pair) + "'";
        for (int c = 0; c < kChannelCount; ++c)
            if ((channel && c == *channel) || (!channel && (key == "V") == (c <= chVN)))
                scales[static_cast<std::size_t>(c)] = *value;
    }
    return {};
}
