#pragma once

#include "widgets/BaseDialog.h"

#include <QSize>

class QLineEdit;

// Asks for the name under which a program is stored on the robot: 1 to 20 characters that
// make a plain file name. Emits downloadFile with an accepted name and closes.
class DownloadDialog : public BaseDialog
{
    Q_OBJECT
public:
    enum class NameProblem { None, Empty, TooLong, BadCharacter };

    static constexpr int MaxNameLength = 20;
    // The name field: the size its picture is drawn at, and the space between text and border.
    static constexpr QSize FieldSize{320, 34};
    static constexpr int FieldPadding = 10;

    explicit DownloadDialog(QWidget* parent = nullptr);

    // Why a name cannot be used: the name becomes a file name in the temporary folder and the
    // program's name on the robot, so separators, ".." and control characters are refused.
    static NameProblem checkName(const QString& name);
    // The name cut to MaxNameLength UTF-16 units between two characters as the user sees them:
    // no surrogate pair, and no letter and its combining marks, is parted.
    static QString cutToLimit(const QString& name);

    // Puts the caller's proposal into the name field, cut to the limit where it is longer, with
    // no warning: the dialog opens with it selected, and Return takes it.
    void proposeName(const QString& name);

    // Filled by the caller (proposeName) before the dialog is shown.
    QLineEdit* m_pNameEdit = nullptr;

signals:
    void downloadFile(QString fileName);

public slots:
    void onTextChanged(QString text);
    void onButtonClicked(int p_Index);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString problemText(NameProblem problem) const;

    QString m_lastValidName;
};
