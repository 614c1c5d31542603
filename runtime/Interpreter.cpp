#include "runtime/Interpreter.h"

namespace Interpreter {

Interpreter::Interpreter(Scratch* p_pApp)
    : QObject(nullptr)
    , m_pApp(p_pApp)
{
}

} // namespace Interpreter
