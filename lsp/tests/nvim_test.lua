-- Neovim's own LSP client, configured as the README says, against synlint-lsp: the
-- diagnostics of examples/foreign.ebnf at their places, a hover and a rename, read back
-- through Neovim's API. Run by nvim_test.py.
local server = assert(os.getenv('SYNLINT_LSP'))
local grammar = assert(os.getenv('GRAMMAR'))
local failures = {}
local function check(ok, what)
  if not ok then table.insert(failures, what) end
end
local function finish()
  if #failures > 0 then
    io.stderr:write('FAILED:\n  ' .. table.concat(failures, '\n  ') .. '\n')
    vim.cmd('cquit 1')
  end
  io.stderr:write('neovim ' .. tostring(vim.version().major) .. '.' .. tostring(vim.version().minor) .. ': ok\n')
  vim.cmd('qall!')
end

-- the configuration as the README gives it, for this Neovim's version
vim.cmd('filetype on')
dofile(assert(os.getenv(vim.lsp.start and 'CONFIG_0_8' or 'CONFIG_0_7')))
vim.cmd('edit ' .. vim.fn.fnameescape(grammar))
local buf = vim.api.nvim_get_current_buf()
local function clients()
  if vim.lsp.get_clients then return vim.lsp.get_clients({ bufnr = buf }) end
  return vim.lsp.buf_get_clients(buf)
end
check(vim.wait(5000, function() return next(clients()) ~= nil end, 20), 'the README configuration attached a client')

check(vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 7 end, 20), 'seven diagnostics arrived')
local expected = {
  -- line, column (from 0), severity, start of the message
  { 12, 5, vim.diagnostic.severity.WARN, "invalid `::='" },
  { 13, 34, vim.diagnostic.severity.WARN, 'invalid rule terminator' },
  { 15, 7, vim.diagnostic.severity.ERROR, 'unexpected character' },
  { 20, 0, vim.diagnostic.severity.WARN, 'invalid identifier syntax' },
  { 22, 18, vim.diagnostic.severity.WARN, 'guessed usage' },
  { 23, 0, vim.diagnostic.severity.ERROR, 'unexpected symbol' },
  { 13, 26, vim.diagnostic.severity.ERROR, "name `boolean' is not defined" },  -- the analyses'
}
table.sort(expected, function(a, b) return a[1] < b[1] or (a[1] == b[1] and a[2] < b[2]) end)
local got = {}
for _, d in ipairs(vim.diagnostic.get(buf)) do
  if d.source == 'synlint' then table.insert(got, d) end
end
table.sort(got, function(a, b) return a.lnum < b.lnum or (a.lnum == b.lnum and a.col < b.col) end)
check(#got == #expected, 'diagnostics: ' .. #got .. ' of ' .. #expected)
for i, e in ipairs(expected) do
  local d = got[i]
  check(d and d.lnum == e[1] and d.col == e[2] and d.severity == e[3] and d.message:sub(1, #e[4]) == e[4],
    'diagnostic ' .. i .. ' at ' .. e[1] .. ':' .. e[2] .. ': ' .. (d and (d.lnum .. ':' .. d.col .. ' ' .. d.message) or 'missing'))
end

-- hover on "number" in "item := number | ..."
local hover = vim.lsp.buf_request_sync(buf, 'textDocument/hover',
  { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = 13, character = 9 } }, 5000)
local value = ''
for _, r in pairs(hover or {}) do
  if r.result then value = r.result.contents.value end
end
check(value:find('number =  [ sign ] digit { digit } ;', 1, true) ~= nil, 'hover shows the rule: ' .. value)
check(value:find('Defined in line 15, used 1 time.', 1, true) ~= nil, 'hover says where and how often: ' .. value)

-- rename "item" (its definition on line 14) through Neovim's own rename
vim.api.nvim_win_set_cursor(0, { 14, 1 })
vim.lsp.buf.rename('entry')
check(vim.wait(5000, function() return vim.api.nvim_buf_get_lines(buf, 13, 14, false)[1]:sub(1, 5) == 'entry' end, 20),
  'rename reached the buffer')
local lines = vim.api.nvim_buf_get_lines(buf, 12, 14, false)
check(lines[1] == 'list ::= entry { "," entry } ;            # "::=" for "="', 'rename of the uses: ' .. lines[1])
check(lines[2]:sub(1, 14) == 'entry := numbe', 'rename of the definition: ' .. lines[2])
finish()
