// Carries out the program messages of one connection: the command table, the parameters each
// command takes, the status and error queue of the connection, and the answer line.
#pragma once

#include "scpi/scpi_instrument.h"
#include "scpi/scpi_parser.h"
#include "scpi/scpi_status.h"

#include <string>
#include <string_view>
#include <vector>

namespace scpi {

class CScpiInterpreter
{
public:
    // The instrument must outlive the interpreter; connections may share it.
    explicit CScpiInterpreter(CScpiInstrument& instrument) : m_instrument(instrument) {}

    // Carries out every unit of the message in order, up to a command error (which ends the
    // message, as IEEE 488.2 wants). Returns the answers of its queries joined by ";" and ended
    // by LF, or nothing when no query answered.
    std::string Execute(std::string_view message);

    // An error of the input (a line too long, a byte that is not ASCII, a bad block).
    void InputError(int nCode, const std::string& strDetail)
    {
        m_status.AddError(nCode, strDetail);
    }

    CScpiStatus& Status() { return m_status; }

private:
    CScpiInstrument& m_instrument;
    CScpiStatus m_status;
};

// A definite-length block of the bytes: #<digits><length><bytes>.
std::string BlockOf(std::string_view bytes);

} // namespace scpi
