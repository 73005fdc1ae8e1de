// Pure parts of the service: SigV4 against AWS's published examples (s3rver
// does not check signatures, so these vectors are what proves ours right),
// the part-size rule, ETags, fault ratios, log redaction, and the
// share pages' sizes and counts.
#include "common/crypto.h"
#include "common/text.h"
#include "http/faultinjector.h"
#include "http/requestlog.h"
#include "objects/objectstore.h"
#include "objects/partsize.h"
#include "objects/sigv4.h"
#include "web/html.h"

#include <QtTest>

using namespace tessly::server;

namespace {

// The example account of the AWS Signature Version 4 documentation.
const SigningCredentials kAwsExample { "AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1",
    "s3" };
const std::int64_t kExampleTime = 1369353600; // 20130524T000000Z

QueryList queryOf(const std::string &url)
{
    return parseQuery(url.substr(url.find('?') + 1));
}

} // namespace

class ServerUnitsTest : public QObject
{
    Q_OBJECT

private slots:
    void presignMatchesTheAwsExample()
    {
        const std::string url
            = SigV4(kAwsExample)
                  .presign("GET", "https://examplebucket.s3.amazonaws.com", "/test.txt", {}, 86400, kExampleTime);
        QVERIFY(endsWith(url, "X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404"));
        QVERIFY(startsWith(url,
            "https://examplebucket.s3.amazonaws.com/test.txt?X-Amz-Algorithm=AWS4-HMAC-SHA256"
            "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"));
    }

    void headerSignatureMatchesTheAwsExample()
    {
        const auto headers = SigV4(kAwsExample)
                                 .signHeaders("GET", "/test.txt", {},
                                     { { "Host", "examplebucket.s3.amazonaws.com" }, { "Range", "bytes=0-9" } },
                                     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", kExampleTime);
        const QString authorization = QString::fromStdString(headers.at("Authorization"));
        QVERIFY(authorization.contains("SignedHeaders=host;range;x-amz-content-sha256;x-amz-date"));
        QVERIFY(authorization.endsWith("Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"));
        QCOMPARE(headers.at("x-amz-date"), std::string("20130524T000000Z"));
    }

    // By the method and the clock. Another path, host, query, key or secret,
    // or no signature, are refused through the store (tst_server_objects).
    void verifyAcceptsOnlyWhatWasSigned_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("verdict");
        QTest::newRow("as signed") << "PUT" << 0 << int(SignatureVerdict::Valid);
        QTest::newRow("last second") << "PUT" << 600 << int(SignatureVerdict::Valid);
        QTest::newRow("expired") << "PUT" << 601 << int(SignatureVerdict::Expired);
        QTest::newRow("signed in the future") << "PUT" << -3600 << int(SignatureVerdict::NotYetValid);
        QTest::newRow("other method") << "GET" << 0 << int(SignatureVerdict::Mismatch);
    }

    void verifyAcceptsOnlyWhatWasSigned()
    {
        QFETCH(QString, method);
        QFETCH(int, age);
        QFETCH(int, verdict);
        const SigV4 signer({ "key", "secret", "us-east-1", "s3" });
        const std::string url = signer.presign("PUT", "http://127.0.0.1:8080", "/store/a/1",
            { { "partNumber", "3" }, { "uploadId", "u-1" } }, 600, kExampleTime);
        QCOMPARE(
            int(signer.verify(method.toStdString(), "/store/a/1", "127.0.0.1:8080", queryOf(url), kExampleTime + age)),
            verdict);
    }

    void partSizeRule()
    {
        QCOMPARE(partSizeFor(0, kDefaultPartSize), kDefaultPartSize);
        QCOMPARE(partSizeFor(50LL << 20, kDefaultPartSize), kDefaultPartSize);
        const std::int64_t fiveGiB = 5LL << 30;
        QCOMPARE(partSizeFor(fiveGiB, kDefaultPartSize), kDefaultPartSize); // 1024 parts
        const std::int64_t big = kDefaultPartSize * kMaxParts + 1;
        QCOMPARE(partSizeFor(big, kDefaultPartSize), kDefaultPartSize + 1);
        for (std::int64_t size : { big, std::int64_t(5) << 40, std::int64_t(123456789012) })
            QVERIFY(
                (size + partSizeFor(size, kDefaultPartSize) - 1) / partSizeFor(size, kDefaultPartSize) <= kMaxParts);
    }

    void multipartEtagIsMd5OfPartMd5s()
    {
        // Parts "a" and "b": MD5(MD5("a") || MD5("b")) with "-2".
        QCOMPARE(multipartEtag({ "0cc175b9c0f1b6a831c399e269772661", "92eb5ffee6ae2fec3ad71c777531578f" }),
            std::string("\"96e024ba2074fe77e8e965ba43a704be-2\""));
        QCOMPARE(normaliseEtag("\"ABCDEF\""), std::string("abcdef"));
    }

    void sharePagesWriteSizesAndCountsForPeople_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("one byte") << qint64(1) << "1 byte";
        QTest::newRow("no bytes") << qint64(0) << "0 bytes";
        QTest::newRow("below a kilobyte") << qint64(999) << "999 bytes";
        QTest::newRow("a kilobyte") << qint64(1000) << "1.0 KB";
        QTest::newRow("one decimal below ten") << qint64(1536000) << "1.5 MB";
        QTest::newRow("whole above ten") << qint64(12345678) << "12 MB";
        QTest::newRow("rounds up to the next unit") << qint64(999950) << "1.0 MB";
        QTest::newRow("gigabytes") << qint64(5368709120) << "5.4 GB";
    }

    void sharePagesWriteSizesAndCountsForPeople()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(humanSize(bytes)), text);
        QCOMPARE(countOf(1, "view"), std::string("1 view"));
        QCOMPARE(countOf(0, "view"), std::string("0 views"));
        QCOMPARE(countOf(2, "view"), std::string("2 views"));
    }

    void faultRatiosAreExactAndBudgetsStop()
    {
        FaultInjector faults;
        faults.configure("put.500=2/5,put.max=3");
        QString pattern;
        for (int i = 0; i < 10; ++i)
            pattern += faults.nextPutFault(true) == PutFault::Error500 ? 'x' : '.';
        QCOMPARE(pattern, "..x.x..x..");
        faults.configure("api.401=1/1,put.only=objects,put.drop=1/1");
        QCOMPARE(faults.nextPutFault(true), PutFault::None);
        QCOMPARE(faults.nextPutFault(false), PutFault::Drop);
        QCOMPARE(faults.nextApiFault(), ApiFault::Unauthorized);
        QCOMPARE(faults.counters()["injected"]["put.500"].get<int>(), 3);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, faults.configure("put.500=1.5"));
    }

    void logLinesRedactSecrets()
    {
        QCOMPARE(redactTarget("/store/a/1?X-Amz-Date=1&X-Amz-Signature=abc&partNumber=2"),
            std::string("/store/a/1?X-Amz-Date=1&X-Amz-Signature=REDACTED&partNumber=2"));
        QCOMPARE(redactTarget("/x?x-amz-signature=abc"), std::string("/x?x-amz-signature=REDACTED"));
        QCOMPARE(redactTarget("/cb?token=secret&domain=a"), std::string("/cb?token=REDACTED&domain=a"));
        QCOMPARE(redactTarget("/plain"), std::string("/plain"));
    }

    void namesAreCheckedForTraversalAndEncoding()
    {
        QVERIFY(isAcceptableName("Screen Shot on 2024-01-02 at 10-11-12.png"));
        QVERIFY(isAcceptableName("Größe ✓.txt"));
        QVERIFY(!isAcceptableName(".."));
        QVERIFY(!isAcceptableName("a/b"));
        QVERIFY(!isAcceptableName("a\\b"));
        QVERIFY(!isAcceptableName(std::string("a\0b", 3)));
        QVERIFY(!isAcceptableName("\xc3")); // cut UTF-8
        QVERIFY(!isAcceptableName(std::string(256, 'a')));
    }
};

QTEST_GUILESS_MAIN(ServerUnitsTest)
#include "tst_server_units.moc"
