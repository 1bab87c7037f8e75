/*
 * quendo_ceiling: a memory ceiling for one server process, held by the
 * operating system, and that process's messages kept short meanwhile.
 *
 * quendo_ceiling_hold(budget) lowers the soft RLIMIT_DATA of the calling
 * server process to the private memory it holds now plus budget bytes, until
 * its transaction ends however it ends (rows, error, statement time-out,
 * cancel; a connection that drops ends the process). An allocation beyond it
 * fails in the kernel, and the server answers it as it answers every failed
 * allocation: the error "out of memory" in this one process, which rolls its
 * transaction back and goes on. No other process notices: a limit is a
 * process's own, and the postmaster never restarts the others.
 *
 * Why RLIMIT_DATA and not RLIMIT_AS: since Linux 4.7 the data limit counts
 * the process's private writable memory, the heap (brk) and every private
 * writable mapping, which is where palloc's memory comes from (malloc takes
 * large blocks by mmap, and falls back to mmap when brk fails). The address
 * space limit would count besides the shared memory the postmaster mapped
 * into every process (shared_buffers, mapped whole, touched or not) and the
 * programs and libraries mapped read-only: a ceiling whose size would follow
 * the server's configuration rather than what the report builds.
 *
 * While a ceiling is held (from the call to the transaction's end) the
 * process's messages are cut: their message, detail, hint, context and
 * internal query to kCut bytes each, and the statement the server log quotes
 * with an error likewise, so that neither the server log nor the client
 * receives megabytes of a value a report quoted. At the first error the
 * limit itself is lifted before the error is reported, so that the report
 * and the rollback have the memory they need; the messages stay cut until the
 * transaction's end.
 *
 * The extension is trusted (a database owner creates it); its function runs
 * as its caller and can only lower, and give back, the limit of the caller's
 * own process. The script grants it to the role creating the extension only.
 */
#include "postgres.h"

#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "access/xact.h"
#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "tcop/tcopprot.h"
#include "utils/elog.h"
#include "utils/guc.h"

PG_MODULE_MAGIC;

/* The bytes a message's part keeps while a ceiling is held (with the mark). */
#define kCut 4096

/* What ends a part that was cut: in the account sets' encoding (UTF-8) the
 * program's own mark, else three dots. */
static const char kMarkUtf8[] = "\xe2\x80\xa6(\xe5\xb7\xb2\xe6\x88\xaa\xe6\x96\xad)"; /* "…(已截断)" */
static const char kMarkOther[] = "...";

static bool running = false;  /* a ceiling was held in this transaction: cut */
static bool lowered = false;  /* the soft limit is lowered now */
static rlim_t givenBack;      /* the soft limit before it was lowered */
static bool guc_dummy = false;
static char statementCut[kCut + 1];
static emit_log_hook_type previousEmitLogHook = NULL;

PG_FUNCTION_INFO_V1(quendo_ceiling_hold);
void _PG_init(void);

/* The private writable memory of this process in bytes (VmData: what the
 * kernel holds against RLIMIT_DATA), -1 when it cannot be read. */
static int64
privateBytes(void)
{
	char		buf[8192];
	size_t		have = 0;
	ssize_t		n;
	const char *at;
	int			fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);

	if (fd < 0)
		return -1;
	while (have < sizeof(buf) - 1 && (n = read(fd, buf + have, sizeof(buf) - 1 - have)) > 0)
		have += (size_t) n;
	close(fd);
	buf[have] = '\0';
	at = strstr(buf, "\nVmData:");
	if (at == NULL)
		return -1;
	return (int64) strtoll(at + strlen("\nVmData:"), NULL, 10) * 1024;
}

/* The soft limit back to what it was; nothing may fail here (it runs while a
 * transaction aborts): raising a soft limit up to the hard one always succeeds. */
static void
giveBack(void)
{
	struct rlimit rl;

	if (!lowered)
		return;
	lowered = false;
	if (getrlimit(RLIMIT_DATA, &rl) == 0)
	{
		rl.rlim_cur = givenBack;
		(void) setrlimit(RLIMIT_DATA, &rl);
	}
}

static void
endOfTransaction(XactEvent event, void *arg)
{
	switch (event)
	{
		case XACT_EVENT_COMMIT:
		case XACT_EVENT_PARALLEL_COMMIT:
		case XACT_EVENT_ABORT:
		case XACT_EVENT_PARALLEL_ABORT:
		case XACT_EVENT_PREPARE:
			giveBack();
			running = false;
			break;
		default:
			break;
	}
}

/* A part of a message cut to kCut bytes in place (never inside a character),
 * ending with the mark. */
static void
cut(char *text)
{
	const char *mark = GetDatabaseEncoding() == PG_UTF8 ? kMarkUtf8 : kMarkOther;
	size_t		markLen = strlen(mark);
	size_t		len;
	int			keep;

	if (text == NULL)
		return;
	len = strlen(text);
	if (len <= kCut)
		return;
	keep = pg_mbcliplen(text, (int) Min(len, (size_t) kCut * 2), (int) (kCut - markLen));
	memcpy(text + keep, mark, markLen + 1);
}

static void
cutMessages(ErrorData *edata)
{
	if (running)
	{
		/* the report of an error and the rollback after it are the
		 * server's, not the report's: they get their memory */
		if (edata->elevel >= ERROR)
			giveBack();
		cut(edata->message);
		cut(edata->detail);
		cut(edata->detail_log);
		cut(edata->hint);
		cut(edata->context);
		cut(edata->internalquery);
		if (debug_query_string != NULL && strlen(debug_query_string) > kCut)
		{
			if (edata->elevel >= ERROR)
			{
				/* the server forgets the statement right after an error's
				 * report (before the rollback), so it may point here for
				 * that moment */
				const char *mark = GetDatabaseEncoding() == PG_UTF8 ? kMarkUtf8 : kMarkOther;
				int			keep = pg_mbcliplen(debug_query_string, kCut * 2, (int) (kCut - strlen(mark)));

				memcpy(statementCut, debug_query_string, keep);
				strcpy(statementCut + keep, mark);
				debug_query_string = statementCut;
			}
			else
				edata->hide_stmt = true;
		}
	}
	if (previousEmitLogHook)
		previousEmitLogHook(edata);
}

static const char *
showRunning(void)
{
	return running ? "on" : "off";
}

void
_PG_init(void)
{
	DefineCustomBoolVariable("quendo_ceiling.held",
							 "Whether this process holds a memory ceiling until its transaction ends.",
							 NULL, &guc_dummy, false, PGC_INTERNAL,
							 GUC_NOT_IN_SAMPLE | GUC_DISALLOW_IN_FILE, NULL, NULL, showRunning);
	MarkGUCPrefixReserved("quendo_ceiling");
	RegisterXactCallback(endOfTransaction, NULL);
	previousEmitLogHook = emit_log_hook;
	emit_log_hook = cutMessages;
}

/*
 * quendo_ceiling_hold(budget bigint) returns bigint: holds this process's
 * private memory to what it holds now plus budget bytes until the transaction
 * ends; the ceiling, in bytes. Called again in the same transaction it holds
 * the process to the new sum.
 */
Datum
quendo_ceiling_hold(PG_FUNCTION_ARGS)
{
	int64		budget = PG_GETARG_INT64(0);
	int64		present;
	struct rlimit rl;
	rlim_t		ceiling;

	if (budget <= 0)
		ereport(ERROR,
				(errcode(ERRCODE_INVALID_PARAMETER_VALUE),
				 errmsg("the memory budget must be positive")));
	if (!IsTransactionBlock())
		ereport(ERROR,
				(errcode(ERRCODE_NO_ACTIVE_SQL_TRANSACTION),
				 errmsg("a memory ceiling is held until its transaction ends: call it inside a transaction block")));
	present = privateBytes();
	if (present < 0)
		ereport(ERROR,
				(errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
				 errmsg("the size of this process's private memory cannot be read")));
	if (getrlimit(RLIMIT_DATA, &rl) != 0)
		ereport(ERROR,
				(errcode(ERRCODE_SYSTEM_ERROR),
				 errmsg("could not read the process's data limit: %m")));
	if (!lowered)
		givenBack = rl.rlim_cur;
	ceiling = (rlim_t) present + (rlim_t) budget;
	/* never above the limit the process had, nor its hard one */
	if (givenBack != RLIM_INFINITY && ceiling > givenBack)
		ceiling = givenBack;
	if (rl.rlim_max != RLIM_INFINITY && ceiling > rl.rlim_max)
		ceiling = rl.rlim_max;
	rl.rlim_cur = ceiling;
	if (setrlimit(RLIMIT_DATA, &rl) != 0)
		ereport(ERROR,
				(errcode(ERRCODE_SYSTEM_ERROR),
				 errmsg("could not lower the process's data limit: %m")));
	lowered = true;
	running = true;
	PG_RETURN_INT64((int64) ceiling);
}
