/*
 * Asks the user for a question bank file and for a bank's password, through either the real Qt
 * dialogs or replacement functions set by tests. Each hook lives in a function-local static that
 * holds an empty function until a setter fills it. askForBankFile() and askForBankPassword() call
 * the hook when it is non-empty and otherwise show the real dialog. BankPasswordDialog builds its
 * widgets in the constructor, and answer() reads them back after the user accepts.
 */
#include "quiz/bankdialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

BankFileDialog &fileDialog()
{
    // Built on first use and empty until a test sets it, and an empty function means the real
    // dialog is shown.
    static BankFileDialog current;
    return current;
}

BankPasswordPrompt &passwordPrompt()
{
    static BankPasswordPrompt current;
    return current;
}

} // namespace

BankPasswordDialog::BankPasswordDialog(QWidget *parent, const QString &bankPath, const QString &problem)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("BankPasswordDialog"));
    setWindowTitle(tr("Question Bank Password"));

    auto *intro = new QLabel(tr("The question bank %1 is protected by a password.")
                                 .arg(QDir::toNativeSeparators(bankPath)),
                             this);
    intro->setWordWrap(true);
    // Plain text, so a path holding markup characters shows as written.
    intro->setTextFormat(Qt::PlainText);
    problemLabel = new QLabel(problem, this);
    problemLabel->setObjectName(QStringLiteral("problem"));
    problemLabel->setTextFormat(Qt::PlainText);
    // The label stays hidden on a first ask, when there is no problem to show.
    problemLabel->setVisible(!problem.isEmpty());

    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("password"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setAccessibleName(tr("Password"));
    // A screen reader says what went wrong with the last try when the field
    // takes the focus.
    passwordEdit->setAccessibleDescription(problem);
    auto *passwordLabel = new QLabel(tr("&Password:"), this);
    passwordLabel->setBuddy(passwordEdit);

    rememberBox = new QCheckBox(tr("&Remember password"), this);
    rememberBox->setObjectName(QStringLiteral("remember"));
    rememberBox->setToolTip(tr("Keep the password in the desktop's keyring"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(passwordLabel, passwordEdit);
    // The empty label puts the check box under the field, in the field's column.
    form->addRow(QString(), rememberBox);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(problemLabel);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The password field has the focus, so the user can type at once.
    passwordEdit->setFocus();
}

BankPasswordAnswer BankPasswordDialog::answer() const
{
    // Reads the widgets as they are, so it is meant to be called after exec() returns Accepted.
    return {passwordEdit->text(), rememberBox->isChecked()};
}

std::optional<QString> askForBankFile(QWidget *parent, const QString &folder)
{
    if (fileDialog())
        return fileDialog()(parent, folder);
    // getOpenFileName() returns an empty string when cancelled, which becomes no value.
    const QString chosen = QFileDialog::getOpenFileName(parent, QObject::tr("Open Question Bank"), folder,
                                                        QObject::tr("Question banks (*.mdb)"));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<BankPasswordAnswer> askForBankPassword(QWidget *parent, const QString &path, const QString &problem)
{
    if (passwordPrompt())
        return passwordPrompt()(parent, path, problem);
    BankPasswordDialog dialog(parent, path, problem);
    // Any result but Accepted, whether Cancel or closing the window, gives no answer.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

void setBankFileDialog(BankFileDialog dialog)
{
    // Moving in an empty function makes the hook test false again, so askForBankFile() goes back
    // to QFileDialog.
    fileDialog() = std::move(dialog);
}

void setBankPasswordPrompt(BankPasswordPrompt prompt)
{
    passwordPrompt() = std::move(prompt);
}
