import { describe, expect, it } from "vitest";

import { probeBoards } from "../support/boards_probe";
import { distDir } from "../support/policy_probe";

describe("the marking card on the release page with the fake online service", () => {
  it("fetches the community boards once without cookies or a token, marks a 100 ft board unsent, and keeps a second tab's mark", async () => {
    const report = await probeBoards(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect({
      cookieHeaders: report.cookieHeaders,
      authHeadersBeforeSignIn: report.authHeadersBeforeSignIn,
      communityFetches: report.communityFetches,
      marked: report.marked,
      signInShown: report.signInShown,
      marksAfterTwoTabs: report.marksAfterTwoTabs,
      tokenInStorage: report.tokenInStorage,
    }).toEqual({
      cookieHeaders: 0,
      authHeadersBeforeSignIn: 0,
      communityFetches: 1,
      marked: { n: 100, feet: true, estimatedM: 469.5 },
      signInShown: true,
      marksAfterTwoTabs: 2,
      tokenInStorage: false,
    });
    expect(report.statuses).toEqual(["boards.mark.stop", "boards.mark.ready"]);
    expect(report.report).toBe("Marked the 100 ft board, 0 m after the estimate.");
    expect(report.screenshots).toHaveLength(5);
  });
});
