/*
 * Keeps the conversion rows in one vector and serves them to a Qt view as a flat table. Changes to
 * the number of rows go through Qt's begin/end calls, while edits to a row announce the touched
 * cells with dataChanged, so a view never has to be refreshed by hand. Progress and failure share
 * one cell, and data() decides which of the two it shows. Clicks go the other way, from the view
 * through the adapter to the listener, which decides what happens.
 */
#include "ui/c_test_adapter_fix.h"

#include <algorithm>
#include <cmath>

namespace vlui {

int CTestAdapterFix::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

int CTestAdapterFix::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// Rounded, not truncated: a progress of 58 % must show 58, not 57.
int CTestAdapterFix::PercentOf(double progress) {
  // An out-of-range value is clamped first, so 1.2 shows 100. Because of the rounding, 0.996
  // already shows 100 before the row is finished.
  return static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 100.0));
}

QVariant CTestAdapterFix::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const ListRow& r = rows_[index.row()];
  if (role == kProgressRole) return r.progress;
  if (role == kFailedRole) return r.failed;
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  if (role == Qt::ToolTipRole) {
    // Outside text (paths, server reasons) goes out escaped, never as markup.
    if (index.column() == kProgress && r.failed) return QStringLiteral("<p>%1</p>").arg(r.reason.toHtmlEscaped());
    if (index.column() == kName) return QStringLiteral("<p>%1</p>").arg(r.name.toHtmlEscaped());
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  switch (index.column()) {
    case kName: return r.name;
    case kSize: return r.sizeText;
    case kThird: return r.thirdText;
    case kProgress:
      if (!r.failed) return QStringLiteral("%1%").arg(PercentOf(r.progress));
      // A failed row shows its own label if it has one; the reason appears only in the tooltip.
      return r.label.isEmpty() ? tr("失败") : r.label;
    default: return {};
  }
}

void CTestAdapterFix::AddRow(const ListRow& row) {
  // Must come before the vector grows: the new row's index is the old size.
  beginInsertRows({}, rows_.size(), rows_.size());
  rows_.push_back(row);
  endInsertRows();
}

void CTestAdapterFix::ReplaceByKey(const ListRow& row) {
  for (int i = 0; i < rows_.size(); ++i) {
    // Goes on after a match, since several rows may share a key; FindKey and RemoveByKey stop at
    // the first.
    if (rows_[i].key != row.key) continue;
    rows_[i] = row;
    emit dataChanged(index(i, 0), index(i, kColumns - 1));
  }
}

void CTestAdapterFix::RemoveByKey(const QString& key) {
  const int i = FindKey(key);
  if (i >= 0) RemoveAt(i);
}

void CTestAdapterFix::RemoveAt(int i) {
  if (i < 0 || i >= rows_.size()) return;
  beginRemoveRows({}, i, i);
  rows_.removeAt(i);
  endRemoveRows();
  // With three rows and current 2, removing one leaves current 1; removing the last remaining row
  // gives -1, meaning none.
  if (current_ >= rows_.size()) current_ = rows_.size() - 1;
}

void CTestAdapterFix::SetProgress(int i, double value) {
  if (i < 0 || i >= rows_.size()) return;
  ListRow& r = rows_[i];
  // A failed row passes even with an equal value, so that its failure is cleared.
  if (r.progress == value && !r.failed) return;
  r.progress = value;
  r.failed = false;
  emit dataChanged(index(i, kProgress), index(i, kProgress));
}

void CTestAdapterFix::SetFailed(int i, const QString& reason, const QString& label) {
  if (i < 0 || i >= rows_.size()) return;
  rows_[i].failed = true;
  rows_[i].reason = reason;
  rows_[i].label = label;
  emit dataChanged(index(i, kProgress), index(i, kProgress));
}

void CTestAdapterFix::SetOutput(int i, const QString& output) {
  // No dataChanged here, as data() gives the output out under no role.
  if (i >= 0 && i < rows_.size()) rows_[i].output = output;
}

void CTestAdapterFix::ResetProgress() {
  // An empty list has no last row to build the index range from.
  if (rows_.isEmpty()) return;
  for (ListRow& r : rows_) {
    r.progress = 0.0;
    r.failed = false;
    r.reason.clear();
    r.label.clear();
    r.output.clear();
  }
  emit dataChanged(index(0, kProgress), index(rows_.size() - 1, kProgress));
}

void CTestAdapterFix::Clear() {
  beginResetModel();
  rows_.clear();
  current_ = -1;
  endResetModel();
}

int CTestAdapterFix::FindKey(const QString& key) const {
  for (int i = 0; i < rows_.size(); ++i)
    if (rows_[i].key == key) return i;
  return -1;
}

bool CTestAdapterFix::RowClicked(int row) {
  // Set before the listener runs, so it already finds the new row in CurrentRow().
  current_ = row;
  return listener_ ? listener_->OnItemClick(row) : false;
}

bool CTestAdapterFix::RemoveClicked(int row) { return listener_ ? listener_->OnItemRemove(row) : false; }

}  // namespace vlui
