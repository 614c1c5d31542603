#pragma once

class LanguageChanger;

// Mixin for objects whose texts depend on the interface language: registers with the
// LanguageChanger on construction, unregisters on destruction.
class LanguageListener
{
public:
    LanguageListener();
    virtual ~LanguageListener();

    virtual void languageChanged(LanguageChanger* changer);

    LanguageListener(const LanguageListener&) = delete;
    LanguageListener& operator=(const LanguageListener&) = delete;
};
