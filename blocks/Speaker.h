#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// The robot speaker's sound catalogue: category and item lists (values and translated labels),
// the linkage from a category menu to its item menus, and the sound-file names the robot plays.
// The full catalogue ("speaker-p1") has six categories, the reduced one ("speaker-p1-5") four.
class Speaker : public QObject
{
    Q_OBJECT
public:
    // Refills SubParam and all lists, labels in the translation installed now.
    explicit Speaker(QObject* parent = nullptr);

    // Positions of a category and an item in the full catalogue; false unless both are found.
    static bool soundIndex(QString category, QString item, int& categoryIndex, int& itemIndex);
    // Sound-file name of a category and item position of the full catalogue, or "".
    static QString genSoundName(int categoryIndex, int itemIndex);
    // Sound-file name of an item value of the reduced catalogue, or "".
    static QString getSoundFileName(QString item);

    static const QStringList& getSubMenu(QString menuName);
    static bool isLinkageMenu(QString menuName);

    static const QString MenuName_Speaker_p1;
    static const QString MenuName_Speaker_p1_4;

    static QMap<QString, QStringList> SubParam;

    static QStringList speaker_p1, speaker_p1_trans;
    static QStringList speaker_p1_4, speaker_p1_4_trans;
    static QStringList speaker_greeting, speaker_greeting_trans;
    static QStringList speaker_greeting_4, speaker_greeting_4_trans;
    static QStringList speaker_emoticons, speaker_emoticons_trans;
    static QStringList speaker_actions, speaker_actions_trans;
    static QStringList speaker_animals, speaker_animals_trans;
    static QStringList speaker_animals_4, speaker_animals_4_trans;
    static QStringList speaker_vehicle, speaker_vehicle_trans;
    static QStringList speaker_vehicle_3, speaker_vehicle_3_trans;
    static QStringList speaker_piano, speaker_piano_trans;
    static QStringList speaker_piano_5, speaker_piano_5_trans;
    static QStringList speaker_violin, speaker_violin_trans;
    static QStringList speaker_Drum_kit, speaker_Drum_kit_trans;
    static QStringList speaker_recode, speaker_recode_trans;

private:
    static QStringList translated(const QStringList& values);
    static void ensureFilled();
};
