#include "app/DialogMnemonics.h"
#include "components/AccessibleActions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Where a letter can go: the text's letters and digits outside a doubled
// '&', the first of each word before the others.
std::vector<qsizetype> Candidates(const QString& text)
{
    std::vector<qsizetype> starts;
    std::vector<qsizetype> others;
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            ++i;
            wordStart = false;
            continue;
        }
        const bool letter = text[i].isLetterOrNumber();
        if (letter)
            (wordStart ? starts : others).push_back(i);
        wordStart = !letter;
    }
    starts.insert(starts.end(), others.begin(), others.end());
    return starts;
}

struct TCaption
{
    QWidget* Owner;
    QString Text;
};

} // namespace

void LabelField(QLabel* caption, QWidget* field)
{
    caption->setBuddy(field);
    // A reader finds a buddy only among the field's siblings, and a list
    // or table only by its own name.
    if (caption->parentWidget() != field->parentWidget() || qobject_cast<QAbstractItemView*>(field))
        field->setAccessibleName(WithoutAmpersands(caption->text()).trimmed());
}

QChar MnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return QChar();
}

void LeaveWithoutMnemonic(QWidget* caption)
{
    caption->setProperty(CaptionFollowsData, true);
}

void GiveMnemonics(QWidget* window)
{
    // Fields' captions and choices before the buttons that act, where they have as much to choose from.
    std::vector<TCaption> captions;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->window() == window && label->buddy() && !label->text().isEmpty())
            captions.push_back({label, label->text()});
    }
    QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    std::stable_partition(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isCheckable(); });
    for (QAbstractButton* button : buttons) {
        if (button->window() == window && !button->text().isEmpty() && !button->property(CaptionFollowsData).toBool())
            captions.push_back({button, button->text()});
    }
    // A caption with few letters to choose from chooses first.
    const auto choices = [](const TCaption& caption) {
        std::set<QChar> letters;
        for (const qsizetype at : Candidates(caption.Text))
            letters.insert(caption.Text[at].toLower());
        return letters.size();
    };
    std::stable_sort(captions.begin(), captions.end(),
                     [&](const TCaption& a, const TCaption& b) { return choices(a) < choices(b); });
    std::set<QChar> taken;
    for (const TCaption& caption : captions) {
        if (const QChar letter = MnemonicOf(caption.Text); !letter.isNull())
            taken.insert(letter);
    }
    for (const TCaption& caption : captions) {
        if (!MnemonicOf(caption.Text).isNull())
            continue;
        for (const qsizetype at : Candidates(caption.Text)) {
            const QChar letter = caption.Text[at].toLower();
            if (taken.count(letter))
                continue;
            taken.insert(letter);
            QString text = caption.Text;
            text.insert(at, QLatin1Char('&'));
            if (auto* label = qobject_cast<QLabel*>(caption.Owner))
                label->setText(text);
            else
                static_cast<QAbstractButton*>(caption.Owner)->setText(text);
            break;
        }
    }
}
