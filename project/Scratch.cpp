/*
 * Keeps a static pointer to the Scratch object constructed last and clears it when that same
 * object is destroyed.
 */
#include "project/Scratch.h"

Scratch* Scratch::app = nullptr;

Scratch::Scratch(QObject* parent)
    : QObject(parent)
{
    app = this;
}

Scratch::~Scratch()
{
    if (app == this)
        app = nullptr;
}
