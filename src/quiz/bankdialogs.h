#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

// What the user gave for a bank's password.
struct BankPasswordAnswer
{
    QString password;
    bool remember = false; // keep it in the desktop's keyring
};

// The small dialog that asks for the password of one question bank. A
// problem with the last password given (a wrong one) shows above the field.
class BankPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    BankPasswordDialog(QWidget *parent, const QString &bankPath, const QString &problem);

    BankPasswordAnswer answer() const;

    QLabel *problemLabel = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QCheckBox *rememberBox = nullptr;
};

// Asks for a question bank to open, starting in folder; nothing when the
// dialog is cancelled.
using BankFileDialog = std::function<std::optional<QString>(QWidget *parent, const QString &folder)>;
std::optional<QString> askForBankFile(QWidget *parent, const QString &folder);
// Asks for the password of the bank at path; nothing when cancelled.
using BankPasswordPrompt =
    std::function<std::optional<BankPasswordAnswer>(QWidget *parent, const QString &path, const QString &problem)>;
std::optional<BankPasswordAnswer> askForBankPassword(QWidget *parent, const QString &path, const QString &problem);

// Tests answer the dialogs themselves. An empty function restores the real one.
void setBankFileDialog(BankFileDialog dialog);
void setBankPasswordPrompt(BankPasswordPrompt prompt);
