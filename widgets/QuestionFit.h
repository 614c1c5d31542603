#pragma once

class QMessageBox;

// Makes a question box (QMessageBox) hold its whole text on the screen. A box wraps its text at
// spaces only: a word wider than it can grow (a long file name) would be cut at its edge. Where a
// text has such a word, the box takes the widest it may within the screen's available area and
// its lines are cut between two whole characters, as the toasts' are (TextLines). Other texts
// are left to the box.
class QuestionFit
{
public:
    // Call with the texts, icon and buttons set, before the box shows.
    static void fit(QMessageBox& box);
};
