#pragma once
// The rows of the conversion list as the view shows them: name, size,
// duration or character count, progress, and a remove button. The adapter
// knows nothing of files; the main window fills it from the file list.
#include <QAbstractTableModel>
#include <QString>
#include <QVector>

namespace vlui {

class IListItemClickListener {
 public:
  virtual ~IListItemClickListener() = default;
  virtual bool OnItemClick(int row) = 0;
  virtual bool OnItemRemove(int row) = 0;
};

struct ListRow {
  QString key;        // the item's work path
  QString name;
  QString sizeText;
  QString thirdText;  // duration or character count
  QString source;     // the path the user added (for messages)
  double progress = 0.0;
  bool failed = false;
  QString reason;     // why it failed, in plain words
  QString label;      // what a failed row shows instead of "失败" (a stopped or not started row)
  QString output;     // the file the last run wrote for it, else empty
};

class CTestAdapterFix : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kName = 0, kSize, kThird, kProgress, kRemove, kColumns };
  // Role carrying the row's progress (double 0..1) and its failure flag.
  static constexpr int kProgressRole = Qt::UserRole + 1;
  static constexpr int kFailedRole = Qt::UserRole + 2;

  explicit CTestAdapterFix(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void AddRow(const ListRow& row);
  // Every row with this key takes the new texts (progress and failure reset).
  void ReplaceByKey(const ListRow& row);
  void RemoveByKey(const QString& key);
  void RemoveAt(int index);
  // Redraws the one progress cell only when the value changes.
  void SetProgress(int index, double value);
  void SetFailed(int index, const QString& reason, const QString& label = {});
  void SetOutput(int index, const QString& output);
  void ResetProgress();
  void Clear();
  int FindKey(const QString& key) const;
  const ListRow& Row(int index) const { return rows_.at(index); }

  void SetListener(IListItemClickListener* listener) { listener_ = listener; }
  void SetCurrentRow(int row) { current_ = row; }
  int CurrentRow() const { return current_; }

  // From the view: a row was clicked / its remove button was clicked.
  bool RowClicked(int row);
  bool RemoveClicked(int row);

  // The percentage a progress value shows.
  static int PercentOf(double progress);

 private:
  QVector<ListRow> rows_;
  IListItemClickListener* listener_ = nullptr;
  int current_ = -1;
};

}  // namespace vlui
