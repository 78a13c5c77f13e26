;;; synlint.el --- synlint's diagnostics in compilation buffers  -*- lexical-binding: t -*-

;; Load this file from your init file, (load "/usr/share/synlint/synlint.el") or a copy of it,
;; or copy the two forms below.  Then M-x compile RET synlint grammar.ebnf RET lists the
;; diagnostics, and M-g n (next-error) visits each at its line and column.  Columns count a
;; tab as 8, as Emacs counts screen columns with tab-width 8.

;;; Code:

(require 'compile)

;; file, line, column; a Warning is a warning, an ERROR or a FATAL an error
(add-to-list 'compilation-error-regexp-alist-alist
             '(synlint
               "^\\(.+?\\): \\([0-9]+\\):\\([0-9]+\\): \\(?:\\(Warning\\)\\|ERROR\\|FATAL\\): "
               1 2 3 (4)))
(add-to-list 'compilation-error-regexp-alist 'synlint)

(provide 'synlint)

;;; synlint.el ends here
