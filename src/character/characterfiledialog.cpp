/*
 * Shows one folder's sub-folders and .acs files in a single list view, backed by a
 * QStandardItemModel that fillList rebuilds each time setFolder changes m_folder. The constructor
 * creates the widgets before the layout and connections, since both use the widget pointers, and
 * calls setFolder last so the list is filled. Activating a folder item, Up, Backspace, a place or
 * a typed folder path all end in setFolder. Activating a file or pressing Open ends in accept,
 * which resolves the name against m_folder, stores the path in m_selected and closes the dialog.
 */
#include "character/characterfiledialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>

namespace character {

namespace {

// The suffix is compared without regard to case, so "Genie.ACS" is listed too.
constexpr char CharacterSuffix[] = ".acs";
// Which items are folders, kept beside each item's name.
constexpr int FolderRole = Qt::UserRole + 1;
// Holds each item's absolute path, so openItem can enter a folder without joining m_folder and the
// name again.
constexpr int PathRole = Qt::UserRole + 2;

bool isCharacterFileName(const QString &name)
{
    return name.endsWith(QLatin1String(CharacterSuffix), Qt::CaseInsensitive);
}

QString cleanFolder(const QString &folder)
{
    // Makes a relative folder absolute against the working directory and drops "." and ".." parts,
    // so "a/b/../c" becomes "<cwd>/a/c"; setFolder and the place lookup compare only this form.
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

CharacterFileDialog::CharacterFileDialog(QWidget *parent, const QString &folder, const QList<Place> &places,
                                         const QString &filterName)
    : QDialog(parent)
{
    // The caption an open-file dialog has of its own.
    setWindowTitle(tr("Open"));
    createControls(places, filterName);
    createLayout();
    createConnections();
    setFolder(folder);
    // The list takes the focus first, so that a screen reader begins with a file.
    if (m_model->rowCount() > 0)
        m_list->setFocus(Qt::OtherFocusReason);
    else
        m_name->setFocus(Qt::OtherFocusReason);
}

void CharacterFileDialog::createControls(const QList<Place> &places, const QString &filterName)
{
    m_places = new QComboBox(this);
    m_places->setAccessibleName(tr("Look in"));
    for (const Place &place : places) {
        // The item data is cleaned the same way as m_folder, so findData in setFolder can match
        // it; the tooltip shows the folder as given.
        m_places->addItem(style()->standardIcon(QStyle::SP_DirIcon), place.name, cleanFolder(place.folder));
        m_places->setItemData(m_places->count() - 1, QDir::toNativeSeparators(place.folder), Qt::ToolTipRole);
    }

    m_up = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent), tr("&Up"), this);
    m_up->setToolTip(tr("Up one folder (Backspace)"));
    // Not auto-default, so Enter in the name box goes to Open rather than Up.
    m_up->setAutoDefault(false);

    m_folderBox = new QLineEdit(this);
    // Read-only: the folder changes only through setFolder.
    m_folderBox->setReadOnly(true);
    m_folderBox->setAccessibleName(tr("Folder"));

    m_model = new QStandardItemModel(this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setAccessibleName(tr("Character files"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    // The dialog filters the list's keys to take Enter, Backspace and Alt+Up itself.
    m_list->installEventFilter(this);

    m_name = new QLineEdit(this);
    m_name->setAccessibleName(tr("File name"));

    m_types = new QComboBox(this);
    m_types->addItem(filterName);
    m_types->setAccessibleName(tr("Files of type"));

    m_open = new QPushButton(tr("&Open"), this);
    // As default button, Open receives Enter pressed in the name box, which leads to accept.
    m_open->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAutoDefault(false);
}

void CharacterFileDialog::createLayout()
{
    auto *grid = new QGridLayout(this);
    auto *lookIn = new QLabel(tr("Look &in:"), this);
    lookIn->setBuddy(m_places);
    auto *top = new QHBoxLayout;
    top->addWidget(m_places, 1);
    top->addWidget(m_up);
    grid->addWidget(lookIn, 0, 0);
    grid->addLayout(top, 0, 1, 1, 2);

    auto *folderLabel = new QLabel(tr("&Folder:"), this);
    folderLabel->setBuddy(m_folderBox);
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(m_folderBox, 1, 1, 1, 2);

    auto *listLabel = new QLabel(tr("&Characters:"), this);
    listLabel->setBuddy(m_list);
    grid->addWidget(listLabel, 2, 0, 1, 3);
    grid->addWidget(m_list, 3, 0, 1, 3);

    auto *nameLabel = new QLabel(tr("File &name:"), this);
    nameLabel->setBuddy(m_name);
    grid->addWidget(nameLabel, 4, 0);
    grid->addWidget(m_name, 4, 1);
    grid->addWidget(m_open, 4, 2);

    auto *typeLabel = new QLabel(tr("Files of &type:"), this);
    typeLabel->setBuddy(m_types);
    grid->addWidget(typeLabel, 5, 0);
    grid->addWidget(m_types, 5, 1);
    grid->addWidget(m_cancel, 5, 2);
    // Only the middle column stretches, so the combo boxes and the name box take any extra width.
    grid->setColumnStretch(1, 1);

    setTabOrder(m_places, m_up);
    setTabOrder(m_up, m_folderBox);
    setTabOrder(m_folderBox, m_list);
    setTabOrder(m_list, m_name);
    setTabOrder(m_name, m_open);
    setTabOrder(m_open, m_types);
    setTabOrder(m_types, m_cancel);
    resize(520, 360);
}

void CharacterFileDialog::createConnections()
{
    connect(m_up, &QPushButton::clicked, this, &CharacterFileDialog::goUp);
    connect(m_places, &QComboBox::activated, this, &CharacterFileDialog::choosePlace);
    connect(m_list, &QListView::activated, this, &CharacterFileDialog::openItem);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CharacterFileDialog::showCurrentItem);
    connect(m_open, &QPushButton::clicked, this, &CharacterFileDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CharacterFileDialog::reject);
}

QString CharacterFileDialog::folder() const
{
    return m_folder;
}

void CharacterFileDialog::setFolder(const QString &folder)
{
    m_folder = cleanFolder(folder);
    m_folderBox->setText(QDir::toNativeSeparators(m_folder));
    // At a root, cdUp would fail, so Up is disabled there.
    m_up->setEnabled(!QDir(m_folder).isRoot());
    // findData gives -1 when the folder is not one of the places, which leaves no place shown.
    m_places->setCurrentIndex(m_places->findData(m_folder));
    fillList();
}

QStringList CharacterFileDialog::listedNames() const
{
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row)
        names.append(m_model->item(row)->text());
    return names;
}

QString CharacterFileDialog::selectedFile() const
{
    return m_selected;
}

void CharacterFileDialog::fillList()
{
    m_model->clear();
    // Folders come first, then files, each group sorted by name without regard to case.
    const QFileInfoList entries = QDir(m_folder).entryInfoList(
        QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot,
        QDir::DirsFirst | QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QFileInfo &entry : entries) {
        const bool isFolder = entry.isDir();
        // Every sub-folder is kept; a file only if its name has the character suffix.
        if (!isFolder && !isCharacterFileName(entry.fileName()))
            continue;
        auto *item = new QStandardItem(isFolder ? folderIcon : fileIcon, entry.fileName());
        item->setData(isFolder, FolderRole);
        item->setData(entry.absoluteFilePath(), PathRole);
        // A screen reader says what a folder is; a file's name says it itself.
        if (isFolder)
            item->setData(tr("%1, folder").arg(entry.fileName()), Qt::AccessibleTextRole);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    m_list->setAccessibleDescription(
        m_model->rowCount() == 0 ? tr("No character files in %1").arg(QDir::toNativeSeparators(m_folder))
                                 : QDir::toNativeSeparators(m_folder));
    // Making the first row current fires currentChanged, so showCurrentItem copies its name into
    // the name box when it is a file.
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0, 0));
}

bool CharacterFileDialog::isFolderItem(const QModelIndex &index) const
{
    return index.isValid() && index.data(FolderRole).toBool();
}

void CharacterFileDialog::showCurrentItem(const QModelIndex &index)
{
    // A folder leaves the name box alone, so a typed name survives moving across folders.
    if (index.isValid() && !isFolderItem(index))
        m_name->setText(index.data(Qt::DisplayRole).toString());
}

void CharacterFileDialog::openItem(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (isFolderItem(index)) {
        setFolder(index.data(PathRole).toString());
        // Cleared after setFolder, because fillList may already have put the new folder's first
        // file name into the box.
        m_name->clear();
        return;
    }
    m_name->setText(index.data(Qt::DisplayRole).toString());
    accept();
}

void CharacterFileDialog::goUp()
{
    QDir up(m_folder);
    // cdUp fails at a root; nothing then changes.
    if (!up.cdUp())
        return;
    // The last part of the old folder, e.g. "chars" from "/home/u/chars", looked up again once the
    // parent's list is refilled.
    const QString left = QFileInfo(m_folder).fileName();
    setFolder(up.absolutePath());
    // The folder just left stays the current item, as it is where the user was.
    const QList<QStandardItem *> found = m_model->findItems(left);
    if (!found.isEmpty())
        m_list->setCurrentIndex(found.constFirst()->index());
}

void CharacterFileDialog::choosePlace(int index)
{
    // Each place holds its cleaned folder; an empty one is passed by.
    const QString place = m_places->itemData(index).toString();
    if (!place.isEmpty())
        setFolder(place);
}

void CharacterFileDialog::accept()
{
    QString typed = m_name->text().trimmed();
    // With no name typed, a current folder is opened instead; typed stays empty, so the return
    // below keeps the dialog open.
    if (typed.isEmpty()) {
        const QModelIndex current = m_list->currentIndex();
        if (isFolderItem(current))
            openItem(current);
        else if (current.isValid())
            typed = current.data(Qt::DisplayRole).toString();
        if (typed.isEmpty())
            return;
    }
    // Only "~" and "~/..." are expanded: "~/x.acs" becomes the home path plus "/x.acs"; "~name" is
    // left as a plain name.
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        typed = QDir::homePath() + typed.mid(1);
    // An absolute name is kept as it is, and a relative one is joined to m_folder: in "/a",
    // "../b.acs" gives "/b.acs".
    const QString path = QDir::cleanPath(QDir(m_folder).absoluteFilePath(typed));
    // A typed folder is entered rather than chosen, and the dialog stays open.
    if (QFileInfo(path).isDir()) {
        setFolder(path);
        m_name->clear();
        m_list->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A name that names no file is still the user's choice: loading it
    // reports what is wrong with it.
    m_selected = path;
    QDialog::accept();
}

bool CharacterFileDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter is handled here, once: the list would pass it on to the
        // dialog's default button as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (m_list->currentIndex().isValid())
                openItem(m_list->currentIndex());
            else
                accept();
            // Returning true keeps the key from the list and so from the default button.
            return true;
        }
        if (key->key() == Qt::Key_Backspace
            || (key->key() == Qt::Key_Up && key->modifiers() == Qt::AltModifier)) {
            goUp();
            return true;
        }
    }
    // Every other event goes on as it would without the filter.
    return QDialog::eventFilter(watched, event);
}

} // namespace character
