// Carries out the program messages of one connection: the command table, the parameters each
// command takes, the status and error queue of the connection, and the answer line. A command
// that needs the generator is started on the instrument and the message goes on when its reply
// comes; what needs no device (the status, the error queue, the progress) is answered at once.
#pragma once

#include "scpi/scpi_instrument.h"
#include "scpi/scpi_parser.h"
#include "scpi/scpi_status.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scpi {

class CScpiInterpreter
{
public:
    // Called once a message has been carried out, with the answers of its queries joined by
    // ";" and ended by LF, or nothing when no query answered.
    using DoneFn = std::function<void(const std::string& strAnswer)>;

    // The instrument must outlive the interpreter; connections may share it.
    explicit CScpiInterpreter(CScpiInstrument& instrument) : m_instrument(instrument) {}
    CScpiInterpreter(const CScpiInterpreter&) = delete;
    CScpiInterpreter& operator=(const CScpiInterpreter&) = delete;

    // Carries out every unit of the message in order, up to a command error (which ends the
    // message, as IEEE 488.2 wants); fnDone learns the answer line, at once when no unit waits
    // for the instrument, else when the last reply has come. One message at a time: the caller
    // hands over the next once fnDone has been called.
    void Execute(std::string_view message, DoneFn fnDone);
    // A message is being carried out (waiting for the instrument).
    bool IsExecuting() const { return m_pRunning != nullptr; }

    // An error of the input (a line too long, a byte that is not ASCII, a bad block).
    void InputError(int nCode, const std::string& strDetail)
    {
        m_status.AddError(nCode, strDetail);
    }

    CScpiStatus& Status() { return m_status; }

    struct Execution;

private:
    void Continue(const std::shared_ptr<Execution>& pExecution);
    void Finish(const std::shared_ptr<Execution>& pExecution);

    CScpiInstrument& m_instrument;
    CScpiStatus m_status;
    std::shared_ptr<Execution> m_pRunning;
};

// A definite-length block of the bytes: #<digits><length><bytes>.
std::string BlockOf(std::string_view bytes);

} // namespace scpi
