#include "bulkcatalogue.h"
#include "bulkspecificationwriter.h"
#include "database.h"
#include "testsupport.h"
#include "transaction.h"

#include <QSemaphore>
#include <QThread>
#include <QUrl>
#include <QtTest>
#include <libpq-fe.h>
#include <memory>

using namespace TestSupport;

namespace
{
const QStringList STANDARDS{"10360", "B89.4.1", "VDIVDE_2617", "CMMA"};
const QStringList BASELINE_CMMA{"G=0.0020", "M=0.0025+0.0040L/1000", "Repeat=0.0030"};

// Items as "component=expression" in millimetres, with "#source" when not the manufacturer's and,
// if asked, their descriptions and expression kinds.
QStringList Item_Texts(const TDatabaseItem &record, bool details = false)
{
  QStringList texts;
  for (int index = 0; index < record.Specification_Item_Count(); ++index)
  {
    const TSpecificationItem item = record.Specification_Item(index);
    texts.append(item.name + '=' + item.expression.Expression_Text(TExpressionItem::UNITS_MM) +
                 (item.source ? QStringLiteral("#%1").arg(item.source) : QString()) +
                 (details
                      ? QStringLiteral(" %1 %2").arg(item.description).arg(item.expression_types)
                      : QString()));
  }
  return texts;
}
} // namespace

class TestDatabase : public QObject
{
  Q_OBJECT

private:
  std::unique_ptr<TTestDatabase> d_test;
  TDatabase *d_database = nullptr;
  // The catalogue as another program names it.
  QString File() const { return d_database->Location().Text(); }

private slots:
  void init();
  void cleanup() { d_test.reset(); }

  void connect_files_data();
  void connect_files();
  void catalogue_seeding();
  void closed_database();
  void names_round_trip_data();
  void names_round_trip();
  void write_and_read_back();
  void unknown_names_data();
  void unknown_names();
  void failed_operations_leave_database_unchanged_data();
  void failed_operations_leave_database_unchanged();
  void listing_and_removal();
  void read_configuration_data();
  void read_configuration();
  void transactions();
  void locks();
  void locations_data();
  void locations();
  void serverLocations_data();
  void serverLocations();
};

void TestDatabase::init()
{
  d_test = std::make_unique<TTestDatabase>();
  QVERIFY(d_test->Is_Valid());
  d_database = d_test->Get();
  QVERIFY(d_test->Write("Acme", "M1", "O1",
                        {"CMMA G=2 M=2.5+4L/1000 Repeat=3", "10360 Pftu=1.8 E0=1.9+3L/1000"}));
}

void TestDatabase::connect_files_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("content"); // null: no file
  QTest::addColumn<QString>("error");
  QTest::addColumn<QString>("setup"); // a statement run on the file first

  QTest::newRow("empty file") << "empty.db" << QByteArray("") << QString() << QString();
  // A table of the same name but other columns is kept; writing to it then fails cleanly.
  QTest::newRow("table of another shape")
      << "shape.db" << QByteArray() << QString() << "CREATE TABLE make(id INTEGER, title TEXT)";
  QTest::newRow("text file") << "text.db"
                             << QByteArray("make,model,option\nthis is not a database at all\n")
                             << "file is not a database" << QString();
  QTest::newRow("missing folder") << "missing/x.db" << QByteArray()
                                  << "unable to open database file" << QString();
}

void TestDatabase::connect_files()
{
  if (!Engine_Has_Files())
    QSKIP("files of other kinds are SQLite's");
  QFETCH(QString, name);
  QFETCH(QByteArray, content);
  QFETCH(QString, error);
  QFETCH(QString, setup);
  const QString file_name = d_test->Path(name);
  QVERIFY(content.isNull() || Write_File(file_name, content));
  QVERIFY(setup.isEmpty() || Execute_On_File(file_name, setup));

  TDatabase database;
  const bool connected = database.Connect(file_name);
  QCOMPARE(connected, error.isEmpty());
  QCOMPARE(database.Is_Open(), connected);
  if (connected)
  {
    QCOMPARE(database.File_Name(), file_name);
    QVERIFY2(database.Initialize(), qPrintable(database.Last_Error()));
    bool valid = false;
    QCOMPARE(database.Standard_Types(&valid), STANDARDS);
    // The look-up of a name fails already: a failed read is no missing name.
    QCOMPARE(database.Write_Specification(Record("Acme", "M1", "O1", "CMMA G=2")), setup.isEmpty());
    QVERIFY(setup.isEmpty() || database.Last_Error().startsWith("no such column: make_id"));
    return;
  }
  const QString report = database.Last_Error();
  QVERIFY2(report.startsWith("Cannot open database.\n\tDatabase Error: '" + error +
                             "'\n\tDriver Error: '"),
           qPrintable(report));
  QVERIFY(report.contains("'\n\t\tDatabase File Name: '" + file_name +
                          "'\n\tAvailable database drivers:\n"));
  QVERIFY(report.contains("\t\tQSQLITE\n"));
  QVERIFY(!QSqlDatabase::contains("metrova_database"));
  QCOMPARE(File_Bytes(file_name), content);
  // Nothing of the failed attempt stands in the way of the next one.
  QVERIFY(database.Connect(d_test->Path("after_failure.db")));
  QVERIFY(database.Initialize());
}

void TestDatabase::catalogue_seeding()
{
  bool valid = false;
  QCOMPARE(d_database->Component_Types("B89.4.1", &valid),
           QStringList({"Repeat", "Volume", "Probe_Roll"}));
  TOtherConnection other(File());
  QCOMPARE(other.Number("SELECT count(*) FROM component_types"), 19);
  // A component belongs to its standard; names are exact, letter case and blanks included.
  QCOMPARE(d_database->Component_Type_Id(2, "Repeat"), 8);
  QCOMPARE(d_database->Component_Type_Id(4, "Repeat"), 19);
  QCOMPARE(d_database->Component_Type_Id(4, "g"), -1);
  QCOMPARE(d_database->Last_Error(), QString("Component Type not found."));
  QCOMPARE(d_database->Standard_Type_Id("CMMA "), -1);
  QCOMPARE(d_database->Last_Error(), QString("Standard Type not found."));

  // Initializing again changes nothing; a catalogue row or index lost outside the program comes
  // back alone, the row with a new id.
  const QStringList before = other.Dump();
  QVERIFY(d_database->Initialize());
  QCOMPARE(other.Dump(), before);
  QVERIFY(other.Execute("DELETE FROM component_types WHERE name='Rpt'"));
  QVERIFY(d_database->Initialize());
  QCOMPARE(d_database->Component_Type_Id(1, "Rpt"), 20);
  QVERIFY(other.Execute("DROP INDEX specification_configuration"));
  QVERIFY(d_database->Initialize());
  QCOMPARE(other.Number(Engine_Has_Files()
                            ? "SELECT count(*) FROM sqlite_master WHERE type='index' AND "
                              "name='specification_configuration'"
                            : "SELECT count(*) FROM pg_indexes WHERE schemaname=current_schema() "
                              "AND indexname='specification_configuration'"),
           1);
  QCOMPARE(Item_Texts(d_database->Read_Specification("Acme", "M1", "O1", "CMMA", &valid)),
           BASELINE_CMMA);

  // Clearing seeds the catalogue again under new ids, which another connection follows.
  TDatabase second("tst_database_second");
  QVERIFY(second.Connect(File()));
  QCOMPARE(second.Component_Type_Id(4, "G"), 17);
  QVERIFY(d_database->Clear());
  QVERIFY(d_database->Makes(&valid).isEmpty() && valid);
  QCOMPARE(other.Number("SELECT count(*) FROM specification"), 0);
  QCOMPARE(d_database->Standard_Types(&valid), STANDARDS);
  QCOMPARE(second.Component_Type_Id(8, "G"), 37);
  QVERIFY(second.Write_Specification(Record("Acme", "M1", "O1", "CMMA Repeat=3")));
  const TDatabaseItem read = d_database->Read_Specification("Acme", "M1", "O1", "CMMA", &valid);
  QCOMPARE(read.Specification_Item(0).description, QString("Maximum length variation error"));
  // The component names kept follow one added here.
  QCOMPARE(d_database->Component_Types("B89.4.1", &valid).size(), 3);
  QVERIFY(d_database->Add_Component_Type(d_database->Standard_Type_Id("B89.4.1"), "Extra", "", 0));
  QCOMPARE(d_database->Component_Types("B89.4.1", &valid),
           QStringList({"Repeat", "Volume", "Probe_Roll", "Extra"}));
}

void TestDatabase::closed_database()
{
  // Connected, its statements and catalogue in use, then closed.
  TDatabase database("tst_database_closed");
  QVERIFY(database.Connect(File()));
  QVERIFY(database.Write_Specification(Record("Acme", "M1", "O1", "CMMA G=2")));
  database.Close();
  QVERIFY(!database.Is_Open() && database.Location().Text() == File());
  QVERIFY(!database.Initialize());
  QCOMPARE(database.Last_Error(), QString("Database not open"));
  bool valid = true; // a flag left alone is caught
  QVERIFY(database.Makes(&valid).isEmpty() && !valid &&
          !database.Write_Specification(Record("A", "B", "C", "CMMA G=1")));
  QCOMPARE(database.Last_Error(), QString("Not connected"));
}

void TestDatabase::names_round_trip_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("bulk"); // stored by the bulk writer of an import

  QTest::newRow("apostrophe") << "O'Brien 3'" << false;
  QTest::newRow("percent") << "100%" << false;
  QTest::newRow("beyond Latin-1, blanks kept") << QString::fromUtf8(" Zeiß Ωmega ") << false;
  QTest::newRow("bulk: tab, newline, return, backslashes, beyond ASCII")
      << QString::fromUtf8("A\tb\\n\tc\nd\re\\.\\ Zeiß Ωmega €") << true;
}

void TestDatabase::names_round_trip()
{
  QFETCH(QString, name);
  QFETCH(bool, bulk);
  const QString model = name + " model";

  if (bulk)
  {
    TTransaction unit(d_database);
    QVERIFY(unit.Begin());
    std::unique_ptr<TBulkSpecificationWriter> writer = d_database->Bulk_Writer();
    QVERIFY(writer && writer->Begin());
    const QByteArray names[] = {name.toUtf8(), model.toUtf8(), name.toUtf8()};
    int ids[3];
    for (int kind = 0; kind < 3; ++kind)
      ids[kind] = writer->Added_Name_Id(kind, names[kind].constData(), names[kind].size());
    const int standard = writer->Catalogue().Standard_Id(QStringLiteral("VDIVDE_2617"));
    const TBulkSpecificationWriter::TRow row{
        writer->Catalogue().Component(standard, QStringLiteral("U1"))->id, "0.0010+0.0020L/1000",
        19};
    QVERIFY2(writer->Write_Rows(ids, standard, &row, 1) && writer->Flush(),
             qPrintable(writer->Error()));
    writer.reset();
    QVERIFY(unit.Commit());
  }
  else
    QVERIFY(d_test->Write(name, model, name, {"VDIVDE_2617 U1=1+2L/1000"}));
  bool valid = false;
  QCOMPARE(d_database->Makes(&valid), QStringList({"Acme", name}));
  QCOMPARE(d_database->Options(name, model, &valid), QStringList{name});
  const TDatabaseItem read =
      d_database->Read_Specification(name, model, name, "VDIVDE_2617", &valid);
  QCOMPARE(read.Make() + ' ' + Item_Texts(read).join(' '), name + " U1=0.0010+0.0020L/1000");

  // Exact match only: no pattern, no case folding, no trimming.
  if (name.toUpper() != name)
    QCOMPARE(d_database->Make_Id(name.toUpper()), -1);
  QCOMPARE(d_database->Make_Id(name.trimmed() == name ? name + ' ' : name.trimmed()), -1);
  QVERIFY(d_database->Remove_Make(name));
  QCOMPARE(d_database->Makes(&valid), QStringList{"Acme"});
}

void TestDatabase::write_and_read_back()
{
  TOtherConnection other(File());
  // Items keep the order written, not the catalogue's; every field comes back.
  const TDatabaseItem record =
      Record("Acme", "M1", "O1", "10360 E150=2.2+3.5L/1000|10 Ts_Max=30.0C Pftu=1.7#1");
  QVERIFY(d_database->Write_Specification(record));
  QVERIFY(d_database->Write_Specification(record));
  QCOMPARE(other.Number("SELECT count(*) FROM specification"), 3 + 3);

  bool valid = false;
  const TDatabaseItem read = d_database->Read_Specification("Acme", "M1", "O1", "10360", &valid);
  QVERIFY(valid);
  QCOMPARE(read.Standard(), QString("10360"));
  QCOMPARE(Item_Texts(read, true),
           QStringList({"E150=0.0022+0.0035L/1000|0.0100 Maximum length error with probe offset 62",
                        "Ts_Max=30.00 C Maximum volume temperature celsius 64",
                        "Pftu=0.0017#1 Maximum probe form error 1"}));

  // A model or option name is shared by all makes; a different letter case is another name.
  QVERIFY(d_test->Write("Beta", "M1", "O1", {"CMMA G=1"}));
  QVERIFY(d_test->Write("acme", "m1", "O1", {"CMMA G=1"}));
  QCOMPARE(other.Number("SELECT count(*) FROM make"), 3);
  QCOMPARE(other.Number("SELECT count(*) FROM model_types"), 2);
  QCOMPARE(other.Number("SELECT count(*) FROM option_types"), 1);

  // An empty record removes that standard's rows only.
  QVERIFY(d_test->Write("Acme", "M1", "O1", {"10360"}));
  const TDatabaseItem emptied = d_database->Read_Specification("Acme", "M1", "O1", "10360", &valid);
  QVERIFY(valid);
  QCOMPARE(emptied.Specification_Item_Count(), 0);
  QVERIFY(emptied.Make().isEmpty() && emptied.Standard().isEmpty());
  QCOMPARE(d_test->Rows("Acme", "M1", "O1"),
           QStringList({"CMMA G=0.0020", "CMMA M=0.0025+0.0040L/1000", "CMMA Repeat=0.0030"}));
}

void TestDatabase::unknown_names_data()
{
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QString>("calls");
  QTest::addColumn<QString>("error");

  // Known names without rows leave the error text as it was.
  const auto row = [](const char *tag, const QString &names, const char *calls, const char *error)
  { QTest::newRow(tag) << names.split(' ') << QString(calls) << QString(error); };
  row("make", "Acmex M1 O1 CMMA",
      "Read_Specification Read_Configuration Models Options Remove_Make", "CMM Make not found.");
  row("model", "Acme m1 O1 CMMA", "Read_Specification Read_Configuration Options Remove_Model",
      "CMM Model not found.");
  row("option", "Acme M1 O9 CMMA", "Read_Specification Read_Configuration Remove_Option",
      "CMM Option not found.");
  row("standard", "Acme M1 O1 cmma", "Read_Specification", "Standard Type not found.");
  row("make without rows", "Empty M2 O1 CMMA", "Models Options", "");
}

void TestDatabase::unknown_names()
{
  QFETCH(QStringList, names);
  QFETCH(QString, calls);
  QFETCH(QString, error);
  QVERIFY(d_test->Write("Beta", "M2", "O1", {"CMMA G=1"}));
  QVERIFY(d_test->Write("Empty", "M2", "O1", {"CMMA"}));

  for (const QString &call : calls.split(' '))
  {
    // A failure of the database itself, whose text may have to stay.
    {
      TTransaction unit(d_database);
      QVERIFY(unit.Begin() && !TReadTransaction(d_database).Begin());
      QVERIFY(d_database->Database_Failed());
    }
    const QString earlier = d_database->Last_Error();
    bool valid = true;
    bool empty = false;
    if (call == "Read_Specification")
    {
      const TDatabaseItem read =
          d_database->Read_Specification(names[0], names[1], names[2], names[3], &valid);
      empty = read.Specification_Item_Count() == 0 && read.Make().isEmpty();
    }
    else if (call == "Read_Configuration")
      empty = d_database->Read_Configuration(names[0], names[1], names[2], &valid).isEmpty();
    else if (call == "Models")
      empty = d_database->Models(names[0], &valid).isEmpty();
    else if (call == "Options")
      empty = d_database->Options(names[0], names[1], &valid).isEmpty();
    else // a removal: nothing to list, and a failure
      empty = !(valid = call == "Remove_Make" ? d_database->Remove_Make(names[0])
                        : call == "Remove_Model"
                            ? d_database->Remove_Model(names[0], names[1])
                            : d_database->Remove_Option(names[0], names[1], names[2]));
    QVERIFY2(empty && !valid, qPrintable(call));
    QCOMPARE(d_database->Last_Error(), error.isEmpty() ? earlier : error);
    // An unknown name, or none of its rows, is no failure of the database.
    QVERIFY2(!d_database->Database_Failed(), qPrintable(call));
  }
}

void TestDatabase::failed_operations_leave_database_unchanged_data()
{
  QTest::addColumn<QString>("operation");
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QString>("record");
  QTest::addColumn<QString>("setup");
  QTest::addColumn<QString>("error");
  QTest::addColumn<bool>("fault"); // the database's failure, not the data's

  QTest::newRow("component not in its standard, new names")
      << "write" << QStringList{"Newco", "N'1", "50%"} << "CMMA G=1 E150=2" << QString()
      << "Component type 'E150' does not exist" << false;
  // Stored as 12345.0000 and 40.00 C, they would read back as nothing and as an excluded bound.
  QTest::newRow("value too large for its stored text")
      << "write" << QStringList{"Newco", "N1", "O1"} << "10360 Pftu=1 E0=12345000+1L/1000"
      << QString() << "Component 'E0': the value cannot be stored" << false;
  QTest::newRow("temperature rounding onto its bound")
      << "write" << QStringList{"Acme", "M1", "O1"} << "10360 Ts_Max=39.999C" << QString()
      << "Component 'Ts_Max': the value cannot be stored" << false;
  QTest::newRow("second item insert refused")
      << "write" << QStringList{"Acme", "M1", "O1"} << "CMMA G=1 Repeat=4"
      << Refusal("INSERT", "specification", "NEW.expression='0.0040'")
      << "Cannot add data to table 'specification'.  Reason: refused" << true;
  // Either of Remove_Make's deletions may fail, whichever comes second.
  QTest::newRow("make's rows cannot be deleted")
      << "remove make" << QStringList{"Acme"} << QString() << Refusal("DELETE", "specification")
      << "Cannot delete specification entry for 'Acme'.  Reason: refused" << true;
  QTest::newRow("make cannot be deleted")
      << "remove make" << QStringList{"Acme"} << QString() << Refusal("DELETE", "make")
      << "Cannot delete make entry for 'Acme'.  Reason: refused" << true;
  QTest::newRow("clear refused") << "clear" << QStringList() << QString()
                                 << Refusal("DELETE", "specification") << "refused" << true;
}

void TestDatabase::failed_operations_leave_database_unchanged()
{
  QFETCH(QString, operation);
  QFETCH(QStringList, names);
  QFETCH(QString, record);
  QFETCH(QString, setup);
  QFETCH(QString, error);
  QFETCH(bool, fault);
  TOtherConnection other(File());
  const QStringList before = other.Dump();
  QVERIFY(other.Execute(setup));

  if (operation == "write")
    QVERIFY(!d_database->Write_Specification(Record(names[0], names[1], names[2], record)));
  else if (operation == "remove make")
    QVERIFY(!d_database->Remove_Make(names[0]));
  else
    QVERIFY(!d_database->Clear());
  QVERIFY2(operation == "clear" ? d_database->Last_Error().contains(error)
                                : d_database->Last_Error().startsWith(error),
           qPrintable(d_database->Last_Error()));
  QCOMPARE(d_database->Database_Failed(), fault);

  QVERIFY(other.Execute(Drop_Refusal("specification")) && other.Execute(Drop_Refusal("make")));
  QCOMPARE(other.Dump(), before);
  // No transaction is left open: the next write commits for everyone to see.
  QVERIFY(d_test->Write("Later", "L1", "L2", {"CMMA G=1"}));
  QCOMPARE(other.Dump().size(), before.size() + 4);
}

void TestDatabase::listing_and_removal()
{
  // Beta uses M2 before M1, and O3 before O1. Models come in the order of their ids, options in
  // the order of their first use.
  QVERIFY(d_test->Write("Beta", "M2", "O3", {"CMMA G=1"}));
  QVERIFY(d_test->Write("Beta", "M1", "O3", {"10360 Pftu=1"}));
  QVERIFY(d_test->Write("Beta", "M2", "O1", {"10360 Pftu=1"}));
  QVERIFY(d_test->Write("Beta", "M2", "O3", {"B89.4.1 Repeat=1"}));
  QVERIFY(d_test->Write("Beta", "M2", "O2", {"CMMA G=1"}));
  bool valid = false;
  QCOMPARE(d_database->Models("Beta", &valid), QStringList({"M1", "M2"}));
  QCOMPARE(d_database->Options("Beta", "M2", &valid), QStringList({"O3", "O1", "O2"}));
  // The models kept for a make give way to one that another program adds (and, below, to the
  // removals made here).
  TDatabase other(QStringLiteral("listing_other"));
  bool parsed = false;
  QVERIFY(other.Connect(d_database->Location()) &&
          other.Write_Specification(TestSupport::Record("Beta", "M3", "O1", "CMMA G=1", &parsed)) &&
          parsed);
  QCOMPARE(d_database->Models("Beta", &valid), QStringList({"M1", "M2", "M3"}));
  QVERIFY(other.Remove_Model("Beta", "M3"));

  // Rewriting a configuration moves its rows to the end, and with them its first use.
  QVERIFY(d_test->Write("Beta", "M2", "O3", {"CMMA G=2", "B89.4.1"}));
  QCOMPARE(d_database->Options("Beta", "M2", &valid), QStringList({"O1", "O2", "O3"}));

  // Removal takes rows, not names, and leaves other makes' rows alone.
  QVERIFY(d_database->Remove_Option("Beta", "M2", "O2"));
  QCOMPARE(d_database->Options("Beta", "M2", &valid), QStringList({"O1", "O3"}));
  QVERIFY(!d_database->Option_Exists("Beta", "M2", "O2"));
  QVERIFY(d_database->Option_Type_Exists("O2"));
  QVERIFY(d_database->Remove_Model("Beta", "M1") && d_database->Remove_Model("Beta", "M2"));
  QVERIFY(d_database->Models("Beta", &valid).isEmpty() && !valid);
  QVERIFY(d_database->Make_Exists("Beta") && d_database->Remove_Make("Beta"));
  QCOMPARE(d_database->Makes(&valid), QStringList{"Acme"});
  QCOMPARE(d_test->Rows("Acme", "M1", "O1").size(), 5);
}

void TestDatabase::read_configuration_data()
{
  QTest::addColumn<QString>("option");
  QTest::addColumn<bool>("manufacturer_only");
  QTest::addColumn<QStringList>("contents"); // the records that hold items

  // A model's rows under a second model row of the same name are not read.
  const QString cmma = "CMMA " + BASELINE_CMMA.join(' ') + " Repeat=0.0031";
  QTest::newRow("every item") << "O1" << false
                              << QStringList{
                                     "10360 Pftu=0.0018 Rpt=0.0017#1 E0=0.0019+0.0030L/1000", cmma};
  QTest::newRow("manufacturer's items")
      << "O1" << true << QStringList{"10360 Pftu=0.0018 E0=0.0019+0.0030L/1000", cmma};
  QTest::newRow("only estimates, manufacturer's items") << "O2" << true << QStringList();
}

void TestDatabase::read_configuration()
{
  QFETCH(QString, option);
  QFETCH(bool, manufacturer_only);
  QFETCH(QStringList, contents);
  // An estimate among the manufacturer's items, and a configuration of estimates only.
  QVERIFY(d_test->Write("Acme", "M1", "O1", {"10360 Pftu=1.8 Rpt=1.7#1 E0=1.9+3L/1000"}));
  QVERIFY(d_test->Write("Acme", "M1", "O2", {"B89.4.1 Repeat=1.7#1"}));
  // A model name that occurs twice (a file edited elsewhere) is read through its first row; a
  // standard's rows lie apart in storage, as a later edit leaves them.
  TOtherConnection other(File());
  QVERIFY(other.Execute("INSERT INTO model_types (name) VALUES ('M1')"));
  QVERIFY(other.Execute(
      "INSERT INTO specification(make_id,model_id,option_id,standard_id,component_id,expression,"
      "source) VALUES (1,3,1,2,9,'0.0100',0)"));
  QVERIFY(other.Execute(
      "INSERT INTO specification(make_id,model_id,option_id,standard_id,component_id,expression,"
      "source) VALUES (1,1,1,4,19,'0.0031',0)"));

  bool valid = false;
  const QList<TDatabaseItem> records =
      d_database->Read_Configuration("Acme", "M1", option, &valid, manufacturer_only);
  QVERIFY(valid);
  QCOMPARE(records.size(), STANDARDS.size());
  QStringList read;
  for (int index = 0; index < STANDARDS.size(); ++index)
  {
    const TDatabaseItem &record = records[index];
    if (record.Specification_Item_Count() > 0)
      read.append((QStringList{record.Standard()} + Item_Texts(record)).join(' '));
    // Each record as Read_Specification reads it, names and descriptions included.
    TDatabaseItem expected =
        d_database->Read_Specification("Acme", "M1", option, STANDARDS[index], &valid);
    if (manufacturer_only)
      expected.Remove_Estimated_Items();
    QCOMPARE(Item_Texts(record, true), Item_Texts(expected, true));
    QCOMPARE(record.Make(), record.Specification_Item_Count() ? expected.Make() : QString());
  }
  QCOMPARE(read, contents);
}

void TestDatabase::transactions()
{
  TOtherConnection other(File());
  const QStringList before = other.Dump();
  bool valid = false;

  {
    // Units nest: one given up rolls back alone as it goes, keeping the failure that ended it;
    // nothing is seen outside before the outermost commits.
    TTransaction import(d_database);
    QVERIFY(import.Begin());
    QVERIFY(!TReadTransaction(d_database).Begin());
    QCOMPARE(d_database->Last_Error(), QString("A transaction is already open"));
    {
      TTransaction record(d_database);
      QVERIFY(record.Begin() && d_test->Write("Beta", "B1", "P1", {"CMMA G=1"}));
      QCOMPARE(other.Dump().size(), before.size());
      QVERIFY(!d_database->Write_Specification(Record("Delta", "D1", "R1", "CMMA E0=1")));
    }
    QCOMPARE(d_database->Last_Error(), QString("Component type 'E0' does not exist"));
    QVERIFY(!d_database->Model_Type_Exists("B1"));
    QVERIFY(d_test->Write("Gamma", "C1", "Q1", {"CMMA G=1"}));
    QVERIFY(import.Commit());
  }
  QCOMPARE(other.Dump().size(), before.size() + 4);
  {
    TTransaction outermost(d_database);
    QVERIFY(outermost.Begin() && d_test->Write("Epsilon", "E1", "F1", {"CMMA G=1"}));
  }
  QVERIFY(!d_database->Make_Exists("Epsilon"));
  QCOMPARE(other.Dump().size(), before.size() + 4);

  {
    // A read transaction holds no write lock: another connection may begin writing meanwhile.
    TReadTransaction read(d_database);
    QVERIFY2(read.Begin(), qPrintable(d_database->Last_Error()));
    QVERIFY(!TTransaction(d_database).Begin());
    QCOMPARE(d_database->Last_Error(), QString("A read transaction is open"));
    QCOMPARE(d_database->Read_Configuration("Acme", "M1", "O1", &valid).size(), 4);
    QVERIFY(other.Execute(Begin_Write()) && other.Execute("ROLLBACK"));
  }

  // Nothing stays open: the other connection commits at once, and this one writes again.
  QVERIFY(other.Execute("INSERT INTO make (name) VALUES ('Other')"));
  QCOMPARE(d_database->Makes(&valid), QStringList({"Acme", "Gamma", "Other"}));
  QVERIFY(d_test->Write("Beta", "M1", "O1", {"CMMA G=1"}));
}

void TestDatabase::locks()
{
  // A statement left unfinished would keep its read lock and make another writer fail.
  bool valid = false;
  QVERIFY(d_database->Makes(&valid).size() == 1);
  QVERIFY(Execute_On_File(File(), "INSERT INTO make (name) VALUES ('Other')"));
  QVERIFY(d_database->Read_Specification("Acme", "M1", "O1", "CMMA", &valid).Make() == "Acme");
  QVERIFY(Execute_On_File(File(), "INSERT INTO make (name) VALUES ('Another')"));
  QVERIFY(d_database->Read_Configuration("Acme", "M1", "O1", &valid).size() == 4);

  // A writer waits for another thread's connection to end its write transaction.
  QSemaphore locked;
  const QString file_name = File();
  std::unique_ptr<QThread> holder(QThread::create(
      [&]()
      {
        TOtherConnection other(file_name);
        other.Execute(Begin_Write());
        other.Execute("INSERT INTO make (name) VALUES ('Holder')");
        locked.release();
        QThread::msleep(300);
        other.Execute("COMMIT");
      }));
  holder->start();
  locked.acquire();
  const bool written = d_database->Write_Specification(Record("Beta", "M1", "O1", "CMMA G=1"));
  QVERIFY(holder->wait(10000));
  QVERIFY2(written, qPrintable(d_database->Last_Error()));
  QCOMPARE(d_database->Makes(&valid), QStringList({"Acme", "Other", "Another", "Holder", "Beta"}));
}

void TestDatabase::locations_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("shown");

  QTest::newRow("file") << "/data/qa/catalogue.db" << int(TCatalogueLocation::KIND_FILE)
                        << "catalogue.db";
  QTest::newRow("relative file") << "postgresql.db" << int(TCatalogueLocation::KIND_FILE)
                                 << "postgresql.db";
  QTest::newRow("server") << "postgresql://metrova@db.example/qa"
                          << int(TCatalogueLocation::KIND_SERVER)
                          << "postgresql://metrova@db.example/qa";
  // A password never shows, nor options that may carry one.
  QTest::newRow("server with a password")
      << "POSTGRES://metrova:secret@db.example:5433/qa?sslmode=require&password=other"
      << int(TCatalogueLocation::KIND_SERVER) << "postgres://metrova@db.example:5433/qa";
  // A socket folder as the host, percent-encoded as libpq takes it and Qt does not.
  QTest::newRow("socket folder with a password")
      << "postgresql://metrova:secret@%2Frun%2Fpostgresql/qa?password=other"
      << int(TCatalogueLocation::KIND_SERVER) << "postgresql://metrova@/run/postgresql/qa";
  QTest::newRow("nothing") << "" << int(TCatalogueLocation::KIND_NONE) << "";
}

void TestDatabase::locations()
{
  QFETCH(QString, text);
  QFETCH(int, kind);
  QFETCH(QString, shown);
  const TCatalogueLocation location(text);
  QCOMPARE(int(location.Kind()), kind);
  QCOMPARE(location.Display_Name(), shown);
  QCOMPARE(location.File_Name(), kind == TCatalogueLocation::KIND_FILE ? text : QString());
}

void TestDatabase::serverLocations_data()
{
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<int>("port");
  QTest::addColumn<QString>("shown");

  QTest::newRow("server") << QStringList{"db.example", "qa", "metrova", "require"} << 5432
                          << "postgresql://metrova@db.example:5432/qa";
  // The defaults: the local socket, the login name.
  QTest::newRow("defaults") << QStringList{"", "qa", "", "prefer"} << 0 << "postgresql:///qa";
  // Characters that would end a part of the URI, or begin another, stay in theirs.
  QTest::newRow("characters") << QStringList{"db.example", "q a/b?c", "a@b:c", "prefer"} << 5433
                              << "postgresql://a%40b%3Ac@db.example:5433/q a%2Fb%3Fc";
  QTest::newRow("socket folder") << QStringList{"/run/postgresql", "qa", "metrova", "prefer"}
                                 << 5432
                                 << "postgresql:///qa?host=/run/postgresql&port=5432&user=metrova";
}

// The address a dialog's fields make: libpq reads each field back as typed, and it shows them.
void TestDatabase::serverLocations()
{
  QFETCH(QStringList, fields);
  QFETCH(int, port);
  QFETCH(QString, shown);
  const TCatalogueLocation location =
      TCatalogueLocation::For_Server(fields[0], port, fields[1], fields[2], fields[3]);
  QVERIFY(location.Is_Server());
  QCOMPARE(location.Display_Name(), shown);

  char *error = nullptr;
  PQconninfoOption *parsed = PQconninfoParse(location.Text().toUtf8().constData(), &error);
  QVERIFY2(parsed, error);
  QMap<QString, QString> read;
  for (const PQconninfoOption *option = parsed; option->keyword; ++option)
    if (option->val)
      read.insert(QString::fromLatin1(option->keyword), QString::fromUtf8(option->val));
  PQconninfoFree(parsed);
  QMap<QString, QString> expected = {{"host", fields[0]},
                                     {"dbname", fields[1]},
                                     {"user", fields[2]},
                                     {"sslmode", fields[3]},
                                     {"port", port > 0 ? QString::number(port) : QString()}};
  for (auto it = expected.begin(); it != expected.end();)
    it = it.value().isEmpty() ? expected.erase(it) : std::next(it);
  QCOMPARE(read, expected);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
