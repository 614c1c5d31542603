#include "runtime/Scratch.h"

#include "blocks/BlockMenus.h"
#include "runtime/Interpreter.h"

Scratch* Scratch::app = nullptr;

Scratch::Scratch(QObject* p_pParent)
    : QObject(p_pParent)
{
    app = this;
    scratch::BlockMenus::s_app = this;
    m_pInterp = new Interpreter::Interpreter(this);
}

Scratch::~Scratch()
{
    // The interpreter keeps a pointer to this object; it goes with it.
    delete m_pInterp;
    if (app == this)
        app = nullptr;
    if (scratch::BlockMenus::s_app == this)
        scratch::BlockMenus::s_app = nullptr;
}

void Scratch::showBubble(const QString&, int, int, double)
{
}

void Scratch::threadStarted()
{
}
